/*
 * Derives the reported position from a fixed start and a count of elapsed samples, so
 * block-by-block calls add no rounding error. advance changes that count only while playing, and
 * getPosition reads it.
 */
#include "SimulatedPlayHead.h"

#include <cmath>

// At 48000 Hz and 150 bpm a quarter note is 19200 samples. startSample uses samplesPerQuarter,
// which is declared, and so set, before it.
SimulatedPlayHead::SimulatedPlayHead (const TransportSettings& s, double rate)
    : settings (s),
      sampleRate (rate),
      samplesPerQuarter (rate * 60.0 / s.bpm),
      startSample (std::llround (s.startPpq * samplesPerQuarter))
{
}

double quarterNotesPerBar (const TransportSettings& transport)
{
    return transport.numerator * 4.0 / transport.denominator;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SimulatedPlayHead::getPosition() const
{
    const auto ppq = settings.startPpq + (double) elapsedSamples / samplesPerQuarter;
    // floor, not a cast, so that ppq -1 in 4/4 falls in bar -1, which starts at -4.
    const auto barIndex = std::floor (ppq / quarterNotesPerBar (settings));
    const auto timeInSamples = startSample + elapsedSamples;

    PositionInfo info;
    info.setBpm (settings.bpm);
    info.setTimeSignature (TimeSignature { settings.numerator, settings.denominator });
    info.setIsPlaying (settings.mode == TransportSettings::Mode::playing);
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (barIndex * quarterNotesPerBar (settings));
    info.setBarCount ((int64_t) barIndex);
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds ((double) timeInSamples / sampleRate);
    return info;
}

void SimulatedPlayHead::advance (int numSamples)
{
    if (settings.mode == TransportSettings::Mode::playing)
        elapsedSamples += numSamples;
}
