/*
 * Holds the filter-transition programs as data. Each row pairs an id, a name and a module list
 * with a function that writes the row's own values into an FxPreset. That function touches nothing
 * else, so it must be given a preset that still holds the defaults, and changing a default in
 * FxPreset changes every row that does not set that field. The array's size is fixed by
 * fxPresetCount: surplus rows do not compile, but missing ones would be filled with null pointers.
 */
#include "core/FactoryPrograms.h"

namespace
{
using namespace fxModule;

// Replaces the module's whole curve and switches it on. The index is not checked, so it must be
// one of the fxModule slots. In each row below, the curves set and the modules listed are the
// same; keep them in step when editing.
void curve (FxPreset& p, int module, float start, float power)
{
    p.modules[(size_t) module] = { true, start, power };
}
} // namespace

// clang-format off
const std::array<FxFactoryProgram, fxPresetCount> fxFactoryPrograms { {
    { "fx.razor_lift", "Razor Lift", { hpf }, [] (FxPreset& p) {
        // An exponent below 1 lifts the low end of a curve: 0.5 to the power 0.62 is about 0.65.
        curve (p, hpf, 0.0f, 0.62f);
        p.sweepEndHz = 7200.0f; p.sweepEndQ = 1.42f; p.filter2Ratio = 0.75f; } },
    { "fx.submerge_bloom", "Submerge Bloom", { hpf, rvb }, [] (FxPreset& p) {
        // The different starts stagger the modules: at intensity 0.1 the filter is already acting,
        // while the reverb waits for 0.12.
        curve (p, hpf, 0.02f, 0.75f); curve (p, rvb, 0.12f, 0.54f);
        // A low-pass closes downwards, so the sweep start lies above its end, the reverse of the
        // default 24 to 5000 Hz.
        p.filterType = 1; p.filter2Type = 1; p.sweepStartHz = 18000.0f; p.sweepEndHz = 460.0f; p.sweepEndQ = 0.92f; p.filter2Ratio = 0.75f;
        p.reverbMode = 1; p.reverbSend = 0.64f; p.reverbRoomSize = 0.94f; p.reverbDamping = 0.58f; p.reverbPreDelayMs = 44.0f; } },
    { "fx.radio_tunnel", "Radio Tunnel", { hpf, dly }, [] (FxPreset& p) {
        curve (p, hpf, 0.0f, 0.48f); curve (p, dly, 0.1f, 0.72f);
        p.filterType = 2; p.filter2Type = 2; p.sweepStartHz = 260.0f; p.sweepEndHz = 5200.0f; p.sweepEndQ = 1.75f; p.filter2Ratio = 0.75f;
        // The right delay keeps its default of 0.75 beats, twice the left; at 120 bpm that is
        // 187.5 ms against 375 ms.
        p.delayMode = 3; p.delayBeatsLeft = 0.375f; p.delayFeedbackGain = 0.46f; p.delayReturnLevel = 0.52f; p.delayDampingHz = 7200.0f;
        // The default depth is 0, so a modulated delay needs a depth of its own.
        p.delayModDepthMs = 7.5f; p.delayModRateHz = 0.31f; } },
    { "fx.notch_orbit", "Notch Orbit", { hpf, flg }, [] (FxPreset& p) {
        curve (p, hpf, 0.0f, 0.38f); curve (p, flg, 0.06f, 0.44f);
        p.filterType = 3; p.filter2Type = 3; p.sweepStartHz = 180.0f; p.sweepEndHz = 8600.0f; p.sweepEndQ = 2.0f; p.filter2Ratio = 0.75f;
        p.flangerDepth = 0.78f; p.flangerRateHz = 0.24f; p.flangerFeedback = 0.68f; p.flangerMix = 0.62f; } },
    { "fx.tape_ascension", "Tape Ascension", { dly }, [] (FxPreset& p) {
        curve (p, dly, 0.0f, 0.43f);
        // Swaps the default left and right times.
        p.delayMode = 2; p.delayBeatsLeft = 0.75f; p.delayBeatsRight = 0.5f; p.delayFeedbackGain = 0.58f; p.delayReturnLevel = 0.68f;
        p.delayDampingHz = 4800.0f; p.delayModDepthMs = 2.4f; p.delayModRateHz = 0.19f; p.delayDrive = 1.55f; } },
    { "fx.ping_pong_fuse", "Ping Pong Fuse", { hpf, dly }, [] (FxPreset& p) {
        // The exponents pull apart: 0.5 to the power 0.32 is about 0.80, to the power 1.65 about
        // 0.32, so the echo leads and the filter follows late.
        curve (p, hpf, 0.18f, 1.65f); curve (p, dly, 0.0f, 0.32f);
        // Blend mode, so filter2Blend matters here. Filter 2 follows at 0.58 of the cutoff, about
        // 3596 Hz when filter 1 reaches 6200.
        p.filter2Type = 2; p.filter2Mode = 2; p.sweepStartHz = 32.0f; p.sweepEndHz = 6200.0f; p.sweepEndQ = 1.28f; p.filter2Ratio = 0.58f; p.filter2Blend = 0.46f;
        p.delayMode = 1; p.delayBeatsLeft = 0.25f; p.delayFeedbackGain = 0.62f; p.delayReturnLevel = 0.66f; p.delayDampingHz = 11000.0f; } },
    { "fx.plate_bloom", "Plate Bloom", { rvb }, [] (FxPreset& p) {
        curve (p, rvb, 0.0f, 0.46f);
        p.reverbSend = 0.8f; p.reverbRoomSize = 0.76f; p.reverbDamping = 0.28f; p.reverbPreDelayMs = 7.0f; } },
    { "fx.cathedral_vacuum", "Cathedral Vacuum", { hpf, rvb }, [] (FxPreset& p) {
        curve (p, hpf, 0.1f, 0.82f); curve (p, rvb, 0.0f, 0.38f);
        p.filter2Type = 2; p.filter2Mode = 1; p.sweepStartHz = 28.0f; p.sweepEndHz = 4800.0f; p.sweepEndQ = 1.12f; p.filter2Ratio = 0.74f;
        p.reverbMode = 1; p.reverbSend = 0.76f; p.reverbRoomSize = 0.98f; p.reverbDamping = 0.62f; p.reverbPreDelayMs = 58.0f; } },
    { "fx.shimmer_crown", "Shimmer Crown", { rvb, ptc }, [] (FxPreset& p) {
        curve (p, rvb, 0.0f, 0.34f); curve (p, ptc, 0.06f, 0.3f);
        // The bend interval stays at its default of 12 semitones, an octave like the shimmer's.
        p.reverbMode = 3; p.reverbSend = 0.72f; p.reverbRoomSize = 0.96f; p.reverbDamping = 0.24f; p.reverbPreDelayMs = 26.0f; p.bendMix = 0.58f; } },
    { "fx.air_pressure", "Air Pressure", { hpf, nse }, [] (FxPreset& p) {
        curve (p, hpf, 0.16f, 1.35f); curve (p, nse, 0.0f, 0.36f);
        // Filter 2 keeps the default high-pass type and is blended with the band-pass of filter 1.
        p.filterType = 2; p.filter2Mode = 2; p.sweepStartHz = 420.0f; p.sweepEndHz = 9800.0f; p.sweepEndQ = 1.3f; p.filter2Ratio = 0.52f; p.filter2Blend = 0.38f;
        p.noiseStartHz = 900.0f; p.noiseEndHz = 12000.0f; p.noiseLevel = 0.17f; } },
    { "fx.shepard_launch", "Shepard Launch", { hpf, shp, pmp }, [] (FxPreset& p) {
        curve (p, hpf, 0.18f, 1.55f); curve (p, shp, 0.0f, 0.25f); curve (p, pmp, 0.12f, 0.48f);
        p.sweepStartHz = 26.0f; p.sweepEndHz = 5400.0f; p.sweepEndQ = 1.08f; p.filter2Ratio = 0.75f;
        // Ten semitones per second cover an octave in 1.2 seconds, and half a beat per pump gives
        // two pumps a beat.
        p.shepardSemitonesPerSecond = 10.0f; p.shepardLevel = 0.11f; p.pumpBeats = 0.5f; p.pumpDepth = 0.78f; } },
    { "fx.triple_impact", "Triple Impact", { hpf, dly, rvb }, [] (FxPreset& p) {
        // Three modules are the most a row may list; they enter in turn at 0, 0.12 and 0.24.
        curve (p, hpf, 0.12f, 1.2f); curve (p, dly, 0.0f, 0.36f); curve (p, rvb, 0.24f, 0.58f);
        p.filter2Type = 2; p.filter2Mode = 1; p.sweepStartHz = 34.0f; p.sweepEndHz = 6900.0f; p.sweepEndQ = 1.45f; p.filter2Ratio = 0.68f;
        p.delayMode = 4; p.delayFeedbackGain = 0.54f; p.delayReturnLevel = 0.58f;
        p.reverbMode = 2; p.reverbSend = 0.48f; p.reverbRoomSize = 0.55f; p.reverbDamping = 0.68f; p.reverbPreDelayMs = 4.0f; } },
} };
// clang-format on
