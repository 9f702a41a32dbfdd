#pragma once
// Counts the framework's assertion messages, from any thread, while it is the
// current logger (assertions are logged in the Debug test builds).
//
//     test::AssertionCounter assertions;
//     ...code under test...
//     EXPECT_EQ (assertions.count, 0);
#include <juce_core/juce_core.h>

#include <atomic>

namespace vlmk::test {

class AssertionCounter : public juce::Logger
{
public:
    AssertionCounter() : previous (getCurrentLogger()) { setCurrentLogger (this); }
    ~AssertionCounter() override { setCurrentLogger (previous); }

    AssertionCounter (const AssertionCounter&) = delete;
    AssertionCounter& operator= (const AssertionCounter&) = delete;

    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ++count;
        outputDebugString (message);
    }

    std::atomic<int> count { 0 };

private:
    juce::Logger* previous;
};

} // namespace vlmk::test
