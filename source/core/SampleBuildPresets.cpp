#include "core/FactoryPrograms.h"

// Arguments of addBuildProgram (main, accent, rhythm), then the program's own
// sample, rhythm, lanes, family, length and blend, then its other values.
// Sample ids: 0 Punch, 1 Gabber, 2 Hardcore, 3 Sub C, 4 Steel Snare, 5 Hard Clap,
// 6 Closed Hat, 7 Open Hat, 8 Rave Ride, 9 Industrial, 10 Low Tom C,
// 11 Noise Fill, 12 Vox Roar C, 13 Rave Stab C.
// clang-format off
const std::array<BuildFactoryProgram, sampleBuildPresetCount> buildFactoryPrograms { {
    // id                           name                    arguments  main rhythm lanes            kind dur blend
    { "build.punch_reactor_8",   "Hard-Tech Double Tap", 0,  1,  0,  0,  0, { 0, 5, 6, 11 }, 0, 0, 0, [] (SampleBuildPreset& p) {
        p.stepLevelDb = -1.5f; p.trackFilterHz = 520.0f; p.fillFilterEndHz = 10500.0f; } },
    { "build.double_bluff",      "Industrial 3-3-2",     0,  1,  5,  0,  5, { 0, 4, 7, 9 },  0, 0, 0, [] (SampleBuildPreset& p) {
        p.driveAmount = 1.62f; } },
    { "build.gabber_lockdown",   "Gabber Four Hits",     1,  0,  2,  1,  2, { 1, 5, 6, 11 }, 5, 0, 0, [] (SampleBuildPreset& p) {
        p.stepLevelDb = -3.0f; p.trackFilterHz = 760.0f; p.fillFilterStartHz = 180.0f; p.fillFilterEndHz = 7600.0f; p.driveAmount = 1.82f; } },
    { "build.gabber_redline_16", "Gabber Machine Gun",   1,  2,  2,  1,  2, { 1, 4, 8, 9 },  5, 0, 0, [] (SampleBuildPreset& p) {
        p.phraseBars = 0.5f; p.stepLevelDb = -3.5f; p.fillFilterEndHz = 9800.0f; p.releaseMs = 2.2f; } },
    { "build.razor_staircase",   "Terror Roar Sweep",    12, 13, 2,  12, 0, { 2, 5, 7, 10 }, 1, 1, 0, [] (SampleBuildPreset& p) {
        p.fillFilterStartHz = 420.0f; p.fillFilterEndHz = 13000.0f; p.driveAmount = 1.55f; } },
    { "build.hardcore_triplet",  "Rave Stab Call",       13, 12, 2,  13, 0, { 2, 4, 6, 11 }, 2, 1, 1, [] (SampleBuildPreset&) {} },
    { "build.industrial_piston", "Noise Riser",          11, 9,  5,  11, 0, { 3, 4, 8, 9 },  3, 1, 1, [] (SampleBuildPreset& p) {
        p.stepLevelDb = -4.5f; p.trackFilterHz = 900.0f; p.fillFilterStartHz = 190.0f; p.fillFilterEndHz = 8200.0f; p.driveAmount = 1.72f; } },
    { "build.foundry_vacuum_16", "Reverse Kick Turn",    0,  1,  7,  0,  0, { 0, 5, 7, 11 }, 0, 0, 0, [] (SampleBuildPreset& p) {
        p.phraseBars = 2.0f; p.stepLevelDb = -5.0f; p.fillFilterStartHz = 7000.0f; p.fillFilterEndHz = 360.0f; } },
} };

// Beat rows not listed are all off; every programmed cell has threshold 0.
const std::array<BuildFactoryPatternRow, 9> buildFactoryPatterns { {
    // preset beat states                 programmed cells { step, level, tune, flags }
    { 0, 4, "0000 0000 1000 2000", { { 9, 0.88f }, { 13, 1.0f } } },
    { 1, 4, "1000 0010 0000 2000", { { 1, 0.82f }, { 7, 0.9f }, { 13, 1.0f } } },
    { 2, 4, "1000 1000 1000 2000", { { 1, 0.86f }, { 5, 0.88f }, { 9, 0.9f }, { 13, 1.0f } } },
    { 3, 4, "0000 0000 1111 2222", { { 9, 0.62f }, { 10, 0.674286f }, { 11, 0.728571f }, { 12, 0.782857f },
                                     { 13, 0.837143f }, { 14, 0.891429f }, { 15, 0.945714f }, { 16, 1.0f } } },
    { 4, 3, "2000 0000 0000 0000", { { 1, 1.0f } } },
    { 5, 3, "1000 0000 1000 0000", { { 1, 0.82f }, { 9, 0.88f, 7.0f } } },
    { 5, 4, "1000 0000 1000 2000", { { 1, 0.88f, 3.0f }, { 9, 0.94f, 7.0f }, { 13, 1.0f, 12.0f } } },
    { 6, 3, "2000 0000 0000 0000", { { 1, 1.0f } } },
    { 7, 4, "1000 0000 2000 0000", { { 1, 0.9f, 0.0f, 1 }, { 9, 1.0f } } },
} };
// clang-format on
