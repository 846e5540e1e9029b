/*
 * Builds the saved block. getStateInformation copies the parameter tree, gathers the settings kept
 * outside it, and lets the write functions add them to the copy as root properties before it is
 * turned into binary XML. The live tree does not receive these keys. New keys are appended, so the
 * order of the calls and of the lines within them fixes the order in the block.
 */
#include "core/StateWriter.h"

#include "core/PluginProcessor.h"

namespace
{
void set (juce::ValueTree& root, const juce::Identifier& key, const juce::var& value)
{
    root.setProperty (key, value, nullptr);
}
} // namespace

void writeProgramAndFillSettings (juce::ValueTree& root, int program, const juce::String& programId,
                                  const SavedFillSettings& settings)
{
    set (root, "preset", program);
    set (root, "programId", programId);
    set (root, "stateVersion", currentStateVersion);
    set (root, "legacyParameterMode", settings.legacy.parameterMode);
    set (root, "legacySampleBuildMode", settings.legacy.sampleBuildMode);
    set (root, "buildTargetBar", settings.bars.bar);
    // Only the low four bits are saved: a mask of 31 is written as 15.
    set (root, "buildTargetBarMask", settings.bars.mask & 15);
    set (root, "buildGridDivision", settings.bars.grid);
    set (root, "buildSourceKind", settings.source.sourceKind);
    set (root, "buildDuration", settings.source.duration);
    set (root, "buildBlendMode", settings.source.blendMode ? 1 : 0);
    set (root, "buildUserSourceRoot", settings.source.userSourceRoot);
    set (root, "buildCustomPattern", settings.customPattern);
}

void writeSampleChoices (juce::ValueTree& root, const juce::String& libraryRoot,
                         const std::array<juce::String, sampleChoiceSlots>& choices)
{
    set (root, "sampleLibraryRoot", libraryRoot);
    for (int slot = 0; slot < sampleChoiceSlots; ++slot)
        set (root, sampleChoiceKey (slot), choices[(size_t) slot]);
}

void writeUserSamplePaths (juce::ValueTree& root, const std::array<juce::String, userSampleLanes>& paths)
{
    // The first lane's path is written twice, here under the single key that the reader uses for
    // versions below 4, and again under its numbered key.
    set (root, "userSamplePath", paths[0]);
    for (int lane = 1; lane <= userSampleLanes; ++lane)
        set (root, userSamplePathKey (lane), paths[(size_t) lane - 1]);
}

void writeStepKeys (juce::ValueTree& root, const FillPatternValues& steps)
{
    // Steps form the outer loop, so the keys of all families for step 1 come before those of step
    // 2. Keys count from 1, the array from 0.
    for (int step = 1; step <= fillPatternSteps; ++step)
        for (const auto& family : stepKeyFamilies)
            set (root, stepKey (family.prefix, step), steps[(size_t) family.row][(size_t) step - 1]);
}

void GrimvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    // The clamped number is both saved and used as the index for the program's id, so the two
    // agree.
    const int program = clampedProgram();
    SavedFillSettings settings;
    settings.legacy = { legacyParameterMode.load(), legacySampleBuildMode.load() };
    settings.bars = { buildTargetBar.load(), buildTargetBarMask.load(), buildGridDivision.load() };
    settings.source = { buildSourceKind.load(), buildDuration.load(), buildBlendMode.load(), buildUserSourceRoot.load() };
    settings.customPattern = buildCustomPattern.load();
    writeProgramAndFillSettings (state, program, programs[(size_t) program].id, settings);

    {
        // Each lock covers only the copying of its own texts and is released before the next is
        // taken.
        const std::scoped_lock lock (sampleChoiceMutex);
        writeSampleChoices (state, sampleLibraryRoot, buildSampleChoices);
    }
    {
        const std::scoped_lock lock (sampleMutex);
        writeUserSamplePaths (state, userSamplePaths);
    }

    FillPatternValues steps {};
    for (size_t row = 0; row < steps.size(); ++row)
        for (size_t step = 0; step < steps[row].size(); ++step)
            steps[row][step] = buildBeatSteps[row][step].load();
    writeStepKeys (state, steps);

    // When no XML can be made, destData is left untouched.
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}
