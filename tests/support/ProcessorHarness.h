#pragma once

#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"
#include "support/ParameterValues.h"

// A prepared processor with a transport the test drives: every processed
// block advances the position while the transport plays.
struct ProcessorHarness
{
    explicit ProcessorHarness (double rate = 48000.0, int maximumBlock = 512)
        : sampleRate (rate)
    {
        processor.setPlayHead (&head);
        setTransport (true);
        processor.prepareToPlay (sampleRate, maximumBlock);
    }

    ~ProcessorHarness() { processor.setPlayHead (nullptr); }

    void setTransport (bool playing)
    {
        head.info.setBpm (bpm);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        head.info.setPpqPosition (ppq);
        head.info.setTimeInSamples (time);
        head.info.setIsPlaying (playing);
    }

    // Moves the transport somewhere else, as a host does on a locate.
    void jumpTo (double newPpq)
    {
        ppq = newPpq;
        time = (int64_t) (newPpq * 60.0 / bpm * sampleRate);
        setTransport (head.info.getIsPlaying());
    }

    void setParameter (const juce::String& id, float plainValue) { setPlainValue (processor, id, plainValue); }

    // Switches one module on at the given power, in percent.
    void setModule (int module, bool on, float power = 100.0f)
    {
        setParameter (fxOnId (module), on ? 1.0f : 0.0f);
        setParameter (fxPowerId (module), power);
    }

    void setAllModules (bool on)
    {
        for (int m = 0; m < fxModuleCount; ++m)
            setModule (m, on);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        processor.processBlock (buffer, midi);
        advance (buffer.getNumSamples());
    }

    void processBypassed (juce::AudioBuffer<float>& buffer)
    {
        processor.processBlockBypassed (buffer, midi);
        advance (buffer.getNumSamples());
    }

    void advance (int numSamples)
    {
        if (! head.info.getIsPlaying())
            return;
        time += numSamples;
        ppq += numSamples * bpm / (60.0 * sampleRate);
        setTransport (true);
    }

    double sampleRate;
    double bpm = 140.0;
    double ppq = 0.0;
    int64_t time = 0;
    GrimvaneProcessor processor;
    FakePlayHead head;
    juce::MidiBuffer midi;
};
