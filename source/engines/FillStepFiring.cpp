/*
 * Turns one pattern cell into a voice trigger, combining the cell, the preset and the source and
 * key captured when the fill started.
 */
#include "engines/SampleBuildEngine.h"

namespace
{
constexpr uint8_t fxKind = 3, userKind = 4, buildFillKind = 8;
constexpr double longestShortHitSeconds = 2.0;
constexpr float shortHitAttackMs = 0.35f;

// Families that overlap freely with a near-instant attack; the rest choke.
bool isShortHit (uint8_t kind, const SampleAsset& asset)
{
    // A user sample of 96000 samples at 48 kHz lasts exactly 2 s and still counts as short.
    if (kind == userKind)
        return asset.audio.getNumSamples() / std::max (asset.sampleRate, 1.0) <= longestShortHitSeconds;
    return kind == 0 || kind == 2 || kind == 5;
}

double tempoRate (const SampleAsset& asset, const HostFrame& frame)
{
    // A source of 100 BPM under a host at 120 plays at 1.2 times its speed; without usable tempos
    // it keeps its own.
    if (asset.sourceBpm > 0.0 && frame.bpmValid && std::isfinite (frame.bpm) && frame.bpm > 0.0)
        return frame.bpm / asset.sourceBpm;
    return 1.0;
}
} // namespace

int tuningInterval (int root, int target) noexcept
{
    // Takes the shorter way round the octave: root 11 to target 1 gives -10, which becomes 2. One
    // correction is enough for pitch classes 0 to 11.
    int interval = target - root;
    if (interval > 6)
        interval -= 12;
    else if (interval < -6)
        interval += 12;
    return interval;
}

void SampleBuildEngine::fireStep (const BuildStep& cell, const SampleBuildPreset& preset, const HostFrame& frame,
                                  double sampleRate)
{
    if (fillAsset == nullptr)
        return;
    const SampleAsset& asset = *fillAsset;

    VoiceTrigger t;
    const float stepGain = preset.stepLevelDb > -100.0f ? juce::Decibels::decibelsToGain (preset.stepLevelDb, -1000.0f) : 0.0f;
    t.gain = cell.level * stepGain * fillGain;

    float tonal = 0.0f;
    // The cell's own tuning applies only when both roots are known.
    if (fillKind != fxKind && fillSourceRoot >= 0 && targetKey >= 0)
        tonal = (float) tuningInterval (fillSourceRoot, targetKey) + cell.tune;
    t.semitones = preset.semitoneOffset + tonal;

    t.reverse = (cell.flags & 1) != 0 || preset.rhythm == BuildRhythm::reverse;

    const bool shortHit = isShortHit (fillKind, asset);
    t.attackMs = shortHit ? juce::jlimit (0.0f, shortHitAttackMs, preset.attackMs) : preset.attackMs;
    t.releaseMs = preset.releaseMs;
    t.choke = ! shortHit;
    t.rate = fillKind == buildFillKind ? tempoRate (asset, frame) : 1.0;

    voicePools[0].trigger (asset, t, sampleRate);
}
