#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// What the simulated host's transport reports.
struct TransportSettings
{
    enum class Mode
    {
        playing,  // position advances block by block
        stopped,  // position reported, frozen at the start
        noPlayHead // the host gives the plug-in no play head at all
    };

    Mode mode = Mode::playing;
    double bpm = 150.0;
    int numerator = 4;
    int denominator = 4;
    double startPpq = 0.0;
};

double quarterNotesPerBar (const TransportSettings& transport);

// A host transport that moves by whole blocks, as a sequencer's does.
class SimulatedPlayHead final : public juce::AudioPlayHead
{
public:
    SimulatedPlayHead (const TransportSettings& settings, double sampleRate);

    juce::Optional<PositionInfo> getPosition() const override;

    // Moves the transport past a processed block (no movement while stopped).
    void advance (int numSamples);

private:
    TransportSettings settings;
    double sampleRate;
    double samplesPerQuarter;
    int64_t startSample;
    int64_t elapsedSamples = 0;
};
