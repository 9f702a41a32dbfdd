# Read by CTest after the unit tests are discovered. Each editor opening
# under the sanitizers waits its turns on the display that every editor test
# shares: when CTest starts these first, beside the whole suite, a shard
# can wait minutes although alone it takes one. (A name that this build
# does not have is passed over.)
foreach(shard RANGE 0 9)
    set_tests_properties("Shards/EditorOpenings.InAWindowWhileItPlays/${shard}" PROPERTIES TIMEOUT 900)
endforeach()
