#pragma once

#include "core/FactoryPrograms.h"
#include "core/PluginProcessor.h"
#include "support/FactoryAssets.h"

#include <functional>

// Small pieces for driving the fill engine directly.
namespace fill
{
// An asset whose every channel holds value(i) at frame i.
inline SampleAsset makeAsset (int frames, double sampleRate = 48000.0, std::function<float (int)> value = nullptr,
                              int channels = 1)
{
    SampleAsset asset;
    asset.sampleRate = sampleRate;
    asset.audio.setSize (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            asset.audio.setSample (c, i, value ? value (i) : 1.0f);
    return asset;
}

// A case description as a test name: letters and digits, words joined by underscores.
inline std::string caseName (const char* description)
{
    return juce::String (description)
        .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")
        .replaceCharacter (' ', '_')
        .toStdString();
}

// Appends the eight fill programs behind the built-in table; returns the index of the first.
inline int appendFillPrograms (GrimvaneProcessor& p)
{
    const int first = p.programCount;
    for (int i = 0; i < sampleBuildPresetCount; ++i)
        p.programs[(size_t) (first + i)] = { buildFactoryPrograms[(size_t) i].id, buildFactoryPrograms[(size_t) i].name,
                                             EngineKind::sampleBuild, i };
    p.programCount = first + sampleBuildPresetCount;
    return first;
}

// A playing 4/4 frame at a position in quarters.
inline HostFrame frameAt (double ppq, double bpm = 150.0, double sampleRate = 48000.0)
{
    HostFrame f;
    f.bpm = bpm;
    f.samplesPerBeat = sampleRate * 60.0 / bpm;
    f.ppqPosition = ppq;
    f.barLengthQuarters = 4.0;
    f.beatLengthQuarters = 1.0;
    f.barStartPpq = 4.0 * std::floor (ppq / 4.0);
    f.barCount = (int64_t) std::floor (ppq / 4.0);
    f.playing = f.hostPlaying = f.positionValid = f.bpmValid = f.ppqValid = f.barStartValid = f.barCountValid = true;
    return f;
}

// Moves a frame on by n samples, recomputing its bar.
inline HostFrame advanced (HostFrame f, int n)
{
    f.ppqPosition += n / f.samplesPerBeat;
    const double barIndex = std::floor ((f.ppqPosition - f.barStartPpq) / f.barLengthQuarters + 1.0e-10);
    f.barStartPpq += barIndex * f.barLengthQuarters;
    f.barCount += (int64_t) barIndex;
    return f;
}

inline void fillConstant (juce::AudioBuffer<float>& buffer, float value)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, buffer.getNumSamples());
}

// A prepared processor whose program kick (factory 0) is a test asset, driven
// through processSampleBuild with a steady track.
struct Engine
{
    explicit Engine (double rate = 48000.0, int maximumBlock = 512) : sampleRate (rate)
    {
        processor.prepareToPlay (rate, maximumBlock);
        setKick (makeAsset (4800));
    }

    void setKick (SampleAsset asset)
    {
        editFactoryBank (processor, [&asset] (FactoryBank::Assets& bank) { bank[0] = std::move (asset); });
    }

    SampleBuildEngine& engine() { return processor.sampleBuildEngine; }

    // Renders n samples of the track value from the frame in blocks of `block`; returns the output.
    juce::AudioBuffer<float> render (HostFrame& frame, int n, int block, float track = 0.1f, int channels = 2,
                                     const SampleBuildPreset* preset = nullptr, bool* anyEnded = nullptr)
    {
        juce::AudioBuffer<float> out (channels, n);
        for (int done = 0; done < n;)
        {
            const int size = std::min (block, n - done);
            juce::AudioBuffer<float> b (channels, size);
            fillConstant (b, track);
            const bool ended = processor.processSampleBuild (b, preset != nullptr ? *preset : processor.sampleBuildPresets[0],
                                                             1.0f, frame, false);
            if (anyEnded != nullptr)
                *anyEnded = *anyEnded || ended;
            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, done, b, c, 0, size);
            frame = advanced (frame, size);
            done += size;
        }
        return out;
    }

    double sampleRate;
    GrimvaneProcessor processor;
};
} // namespace fill
