/*
 * Implements the pure virtual calls of juce::AudioProcessor with empty bodies or neutral
 * constants, so that a derived class overrides just what its test needs. processBlock leaves the
 * buffer as the caller filled it, and the state calls neither write nor read anything.
 */
#pragma once
// The smallest juce::AudioProcessor: no buses, no sound, nothing stored.
// Tests derive from it to carry parameters, a play head or a model.
#include <juce_audio_processors/juce_audio_processors.h>

namespace vlmk::test {

class BareProcessor : public juce::AudioProcessor
{
public:
    BareProcessor() = default;
    // For derived classes that need buses, which the default constructor does not set up.
    explicit BareProcessor (const BusesProperties& buses) : juce::AudioProcessor (buses) {}

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    const juce::String getName() const override { return "bare"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    // One program rather than none keeps the index 0 from getCurrentProgram in range.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

} // namespace vlmk::test
