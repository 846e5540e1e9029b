/*
 * Fills the program list and the three preset tables from the factory rows, then cuts the list
 * down to its transitionFx entries. Each add function resets one preset to its initialisers,
 * writes the matching descriptor and returns the preset, so that initPrograms can set the row's
 * own values on it. findProgramIndex looks an id up in such a list.
 */
#include "core/FactoryPrograms.h"
#include "core/PluginProcessor.h"

namespace
{
// Before the cut, entries 0 to 11 are fx programs, 12 to 19 sample builds and 20 to 31 stutters.
constexpr int buildProgramBase = fxPresetCount;
constexpr int stutterProgramBase = fxPresetCount + sampleBuildPresetCount;
static_assert (stutterProgramBase + stutterPresetCount == maxPrograms);

constexpr size_t at (int index) { return (size_t) index; }

BuildSampleId sampleId (int id) { return BuildSampleId (id); }

// "1000 0010 ..." gives the state of step s at digit s, spaces skipped.
uint8_t stateOfStep (const char* states, int step)
{
    // Digits count from 1, so step 13 of "0000 0000 1000 2000" gives 2; a step past the last digit
    // gives 0, off.
    int seen = 0;
    for (const char* c = states; *c != '\0'; ++c)
        if (*c != ' ' && ++seen == step)
            return (uint8_t) (*c - '0');
    return 0;
}

void applyFactoryPattern (SampleBuildPreset& preset, const BuildFactoryPatternRow& row)
{
    // Beats and steps are 1-based in the rows: step 9 of beat 3 lands in beatSteps[2][8]. Cells
    // that are not listed stay off with threshold 1.
    auto& beat = preset.beatSteps[at (row.beat - 1)];
    for (const auto& cell : row.cells)
        beat[at (cell.step - 1)] = { stateOfStep (row.states, cell.step), cell.level, 0.0f, cell.tune, cell.flags };
}
} // namespace

int findProgramIndex (const ProgramArray& programs, int programCount, std::string_view id)
{
    for (int i = 0; i < std::min (programCount, maxPrograms); ++i)
        if (id == programs[at (i)].id)
            return i;
    return -1;
}

void GrimvaneProcessor::initPrograms()
{
    for (int i = 0; i < fxPresetCount; ++i)
    {
        const auto& row = fxFactoryPrograms[at (i)];
        row.setOwnValues (addFxProgram (i, row.id, row.name, row.modules));
    }

    for (int i = 0; i < sampleBuildPresetCount; ++i)
    {
        const auto& row = buildFactoryPrograms[at (i)];
        // The assignments below replace what these arguments set: "Terror Roar Sweep" gets rhythm
        // 2 here and ends with 0, and its four lanes are replaced too.
        auto& preset = addBuildProgram (i, row.id, row.name, sampleId (row.mainArgument),
                                        sampleId (row.accentArgument), BuildRhythm (row.rhythmArgument));
        preset.mainSample = sampleId (row.mainSample);
        preset.rhythm = BuildRhythm (row.rhythm);
        for (size_t lane = 0; lane < preset.laneSamples.size(); ++lane)
            preset.laneSamples[lane] = sampleId (row.laneSamples[lane]);
        preset.sourceKind = BuildSourceKind (row.sourceKind);
        preset.duration = (uint8_t) row.duration;
        preset.blendMode = (uint8_t) row.blendMode;
        row.setOtherValues (preset);
    }
    // This must follow the loop above, because addBuildProgram clears the beat rows.
    for (const auto& pattern : buildFactoryPatterns)
        applyFactoryPattern (sampleBuildPresets[at (pattern.preset)], pattern);

    for (int i = 0; i < stutterPresetCount; ++i)
    {
        const auto& row = stutterFactoryPrograms[at (i)];
        // The row number doubles as the pattern value, so reordering the rows would give them
        // other patterns.
        auto& preset = addStutterProgram (i, row.id, row.name, StutterPattern (i));
        preset.captureBeats = row.captureBeats;
        preset.threshold = row.threshold;
        preset.wetGain = row.wetGain;
        preset.dryDuck = row.dryDuck;
        preset.fadeMs = row.fadeMs;
        preset.accentDepth = row.accentDepth;
        preset.level = row.level;
        preset.swing = row.swing;
    }

    // Only the filter-transition programs are offered; the other presets stay
    // filled for the engines that read them.
    ProgramArray kept {};
    // The three loops must have filled all 32 entries by now: a blank descriptor has engine
    // transitionFx by default and would be counted as a program.
    int count = 0;
    for (const auto& program : programs)
        if (program.engine == EngineKind::transitionFx)
            kept[at (count++)] = program;
    // Entries from programCount on are blank descriptors, so readers have to stop at the count.
    programs = kept;
    programCount = std::max (count, 1);
}

GrimvaneProcessor::FxPreset& GrimvaneProcessor::addFxProgram (int index, const char* id, const char* name,
                                                             std::initializer_list<int> modules)
{
    auto& preset = fxPresets[at (index)];
    preset = FxPreset {};
    // The first three listed modules are switched on and further ones are ignored; a repeated
    // module uses up a place.
    int listed = 0;
    for (const int module : modules)
        if (listed++ < 3)
            preset.modules[at (module)] = { true, 0.0f, 1.0f };
    programs[at (index)] = { id, name, EngineKind::transitionFx, index };
    return preset;
}

GrimvaneProcessor::SampleBuildPreset& GrimvaneProcessor::addBuildProgram (int index, const char* id, const char* name,
                                                                         BuildSampleId mainSample, BuildSampleId accentSample,
                                                                         BuildRhythm rhythm)
{
    auto& preset = sampleBuildPresets[at (index)];
    preset = SampleBuildPreset {};
    preset.mainSample = mainSample;
    preset.rhythm = rhythm;
    preset.laneSamples = { mainSample, accentSample, BuildSampleId::closedHat, BuildSampleId::industrialMetal };
    programs[at (buildProgramBase + index)] = { id, name, EngineKind::sampleBuild, index };
    return preset;
}

GrimvaneProcessor::StutterPreset& GrimvaneProcessor::addStutterProgram (int index, const char* id, const char* name,
                                                                       StutterPattern pattern)
{
    auto& preset = stutterPresets[at (index)];
    preset = StutterPreset {};
    preset.pattern = pattern;
    programs[at (stutterProgramBase + index)] = { id, name, EngineKind::stutter, index };
    return preset;
}
