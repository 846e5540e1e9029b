#include "core/FactoryPrograms.h"

// Row i has pattern i and preset index i.
// clang-format off
const std::array<StutterFactoryProgram, stutterPresetCount> stutterFactoryPrograms { {
    // id                              name               capture threshold wetGain dryDuck fadeMs accent level  swing
    { "stutter.straight_razor_16",  "Grid Hammer 16",  1.0f,   0.05f,    0.96f,  0.88f,  2.0f,  0.35f, 0.92f, 0.5f  },
    { "stutter.microgrid_32",       "Needle Chain 32", 0.5f,   0.1f,     0.96f,  0.88f,  1.0f,  0.35f, 0.62f, 0.5f  },
    { "stutter.triplet_jackhammer", "Triplet Furnace", 1.5f,   0.05f,    0.96f,  0.88f,  4.0f,  0.48f, 0.82f, 0.5f  },
    { "stutter.dotted_switchback",  "Dotted Relay",    1.5f,   0.05f,    0.92f,  0.88f,  4.0f,  0.35f, 0.76f, 0.5f  },
    { "stutter.pressure_ramp",      "Pressure Ramp",   1.0f,   0.05f,    0.96f,  0.88f,  1.5f,  0.35f, 0.9f,  0.5f  },
    { "stutter.drag_brake",         "Drag Brake",      1.0f,   0.05f,    0.96f,  0.88f,  2.5f,  0.35f, 0.78f, 0.5f  },
    { "stutter.iron_code_332",      "3-3-2 Scar",      1.0f,   0.05f,    0.96f,  0.88f,  4.0f,  0.72f, 0.86f, 0.5f  },
    { "stutter.reverse_slice_rush", "Mirror Teeth",    2.0f,   0.05f,    0.96f,  0.88f,  2.5f,  0.35f, 0.94f, 0.5f  },
    { "stutter.gate_shuffle",       "Offbeat Swing",   1.0f,   0.05f,    0.98f,  1.0f,   4.0f,  0.62f, 0.68f, 0.57f },
    { "stutter.burst_to_32",        "Four Burst Cut",  1.0f,   0.02f,    0.96f,  0.96f,  0.8f,  0.35f, 0.55f, 0.5f  },
    { "stutter.scatter_circuit",    "Broken Ladder",   2.0f,   0.05f,    0.96f,  0.88f,  4.0f,  0.55f, 0.72f, 0.5f  },
    { "stutter.final_machine",      "Drop Guillotine", 2.0f,   0.0f,     0.99f,  1.0f,   0.8f,  0.78f, 0.7f,  0.5f  },
} };
// clang-format on
