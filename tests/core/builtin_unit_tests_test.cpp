// Runs every juce::UnitTest the system registers (category "vlmk").
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace {

class CollectingRunner : public juce::UnitTestRunner
{
public:
    juce::StringArray messages;

protected:
    void logMessage (const juce::String& message) override { messages.add (message); }
};

} // namespace

TEST (BuiltInUnitTests, TheSystemsOwnTestsAreRegistered)
{
    juce::StringArray names;
    for (auto* t : juce::UnitTest::getTestsInCategory ("vlmk"))
        names.add (t->getName());
    for (auto* expected : { "LinkableTest", "to_string_Test", "VarConverterTest", "ArrayHelperTest", "SortHelperTest" })
        EXPECT_TRUE (names.contains (expected)) << expected;
}

TEST (BuiltInUnitTests, AllPass)
{
    const auto tests = juce::UnitTest::getTestsInCategory ("vlmk");
    CollectingRunner runner;
    runner.setAssertOnFailure (false);
    runner.runTestsInCategory ("vlmk");

    int failures = 0;
    for (int i = 0; i < runner.getNumResults(); ++i)
        if (auto* r = runner.getResult (i))
        {
            failures += r->failures;
            for (auto& m : r->messages)
                ADD_FAILURE() << r->unitTestName << " / " << r->subcategoryName << ": " << m;
        }
    EXPECT_EQ (failures, 0) << runner.messages.joinIntoString ("\n");
    EXPECT_EQ (runner.getNumResults() > 0, ! tests.isEmpty());
}
