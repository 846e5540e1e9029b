#pragma once

#include <array>
#include <cstdint>

// Slots of FxPreset::modules, in module order: CUT, ECHO, SPACE, AIR, BEND,
// RISE, JET, PULSE.
namespace fxModule
{
inline constexpr int hpf = 0;
inline constexpr int dly = 1;
inline constexpr int rvb = 2;
inline constexpr int nse = 3;
inline constexpr int ptc = 4;
inline constexpr int shp = 5;
inline constexpr int flg = 6;
inline constexpr int pmp = 7;
inline constexpr int count = 8;
} // namespace fxModule

// How intensity drives one filter-transition module.
struct FxModuleCurve
{
    bool enabled = false;
    float start = 0.0f; // intensity 0..1 at which the module starts to act
    float power = 1.0f; // exponent of the module's intensity curve
};

// A filter-transition program's settings. The initialisers are the values a
// program starts from before its own values are set.
struct FxPreset
{
    std::array<FxModuleCurve, fxModule::count> modules {};
    uint8_t filterType = 0;  // CUT filter 1: 0 high-pass, 1 low-pass, 2 band-pass, 3 notch
    uint8_t filter2Type = 0; // CUT filter 2, same values
    uint8_t filter2Mode = 0; // 0 off, 1 serial after filter 1, 2 parallel blend
    float sweepStartHz = 24.0f;
    float sweepEndHz = 5000.0f;
    float sweepEndQ = 0.85f;
    float filter2Ratio = 0.72f; // filter 2 cutoff over filter 1's
    float filter2Blend = 0.5f;
    uint8_t delayMode = 0; // 0 plain, 1 ping-pong, 2 damped saturated, 3 modulated, 4 tape
    float delayBeatsLeft = 0.5f;
    float delayBeatsRight = 0.75f;
    float delayFeedbackGain = 0.42f;
    float delayReturnLevel = 0.5f;
    float delayDampingHz = 9000.0f;
    float delayModDepthMs = 0.0f;
    float delayModRateHz = 0.25f;
    float delayDrive = 1.0f;
    uint8_t reverbMode = 0; // 0..3; 3 adds an octave-up shimmer
    float reverbSend = 0.5f;
    float reverbRoomSize = 0.7f;
    float reverbDamping = 0.4f;
    float reverbPreDelayMs = 8.0f;
    float noiseStartHz = 1200.0f;
    float noiseEndHz = 9000.0f;
    float noiseLevel = 0.1f;
    float bendSemitones = 12.0f;
    float bendMix = 0.45f;
    float shepardSemitonesPerSecond = 5.0f;
    float shepardLevel = 0.06f;
    float flangerDepth = 0.5f;
    float flangerRateHz = 0.3f;
    float flangerFeedback = 0.4f;
    float flangerMix = 0.45f;
    float pumpBeats = 1.0f;
    float pumpDepth = 0.7f;
    float stereoNarrowing = 0.3f;
};
