#pragma once
// Which sanitizer a test binary was built with.

#if defined(__has_feature)
 #define VLMK_TEST_HAS_FEATURE(x) __has_feature (x)
#else
 #define VLMK_TEST_HAS_FEATURE(x) 0
#endif

namespace vlmk::test {

// Under the thread sanitizer a window test runs many times slower; a drag
// made of synthetic events then breaks up, because the display server's own
// pointer state (no button held) reaches the window between them.
constexpr bool under_thread_sanitizer()
{
#if defined(__SANITIZE_THREAD__) || VLMK_TEST_HAS_FEATURE(thread_sanitizer)
    return true;
#else
    return false;
#endif
}

// Under the address sanitizer freed memory waits in a quarantine, so the
// resident memory of a process says nothing about leaks.
constexpr bool under_address_sanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || VLMK_TEST_HAS_FEATURE(address_sanitizer)
    return true;
#else
    return false;
#endif
}

} // namespace vlmk::test
