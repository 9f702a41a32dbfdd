// Runs the juce::UnitTest classes the system defines (category "vlmk").
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace {

class CollectingRunner : public juce::UnitTestRunner
{
public:
    // Text the runner logs is kept here instead of going to the default output, so a failing
    // category run can print it along with the failure count.
    juce::StringArray messages;

protected:
    void logMessage (const juce::String& message) override { messages.add (message); }
};

juce::UnitTest* find_test (const juce::String& name)
{
    // The list holds the tests that entered themselves through the juce::UnitTest constructor.
    // Names compare case-sensitively, and the first match wins.
    for (auto* t : juce::UnitTest::getAllTests())
        if (t->getName() == name)
            return t;
    return nullptr;
}

} // namespace

TEST (BuiltInUnitTests, EachIsRegisteredInItsCategoryAndRunsAloneWithoutFailure)
{
    struct Case
    {
        const char* name;
        const char* defined_in;
    };
    const Case cases[] = {
        { "LinkableTest", "core/linkable.cpp" },
        { "to_string_Test", "core/to_string.cpp" },
        { "VarConverterTest", "core/converters.cpp" },
        { "ArrayHelperTest", "core/converters.cpp" },
        { "SortHelperTest", "core/patch_name_order.cpp" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.defined_in);
        auto* test = find_test (c.name);
        ASSERT_NE (test, nullptr) << c.name;
        EXPECT_EQ (test->getCategory(), "vlmk") << c.name;

        CollectingRunner runner;
        // By default the runner also raises a debug assertion on a failed expectation, which can
        // stop a debug build under a debugger. Turned off, failures are only counted in the
        // results read below.
        runner.setAssertOnFailure (false);
        runner.runTests ({ test });
        // Results come from beginTest calls, so a test that never makes one leaves the list empty,
        // and the loop below would pass without checking a thing.
        ASSERT_GT (runner.getNumResults(), 0) << c.name;
        for (int i = 0; i < runner.getNumResults(); ++i)
        {
            const auto* result = runner.getResult (i);
            EXPECT_EQ (result->failures, 0) << c.name << " / " << result->subcategoryName << "\n"
                                            << result->messages.joinIntoString ("\n");
        }
    }
}

TEST (BuiltInUnitTests, AllOfTheCategoryPass)
{
    const auto tests = juce::UnitTest::getTestsInCategory ("vlmk");
    ASSERT_FALSE (tests.isEmpty());
    CollectingRunner runner;
    runner.setAssertOnFailure (false);
    runner.runTestsInCategory ("vlmk");

    int failures = 0;
    for (int i = 0; i < runner.getNumResults(); ++i)
        if (auto* r = runner.getResult (i))
        {
            failures += r->failures;
            // Each stored message becomes its own gtest failure. The summed count is checked as
            // well, so a failure recorded without a message still shows.
            for (auto& m : r->messages)
                ADD_FAILURE() << r->unitTestName << " / " << r->subcategoryName << ": " << m;
        }
    EXPECT_EQ (failures, 0) << runner.messages.joinIntoString ("\n");
    EXPECT_GT (runner.getNumResults(), 0);
}
