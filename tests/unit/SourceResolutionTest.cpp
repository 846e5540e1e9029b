/*
 * Checks which sample a fill would play, the root pitch class that sample counts as having, and
 * the semitones that would move it to the chosen key. Each test builds a fixture with a fully
 * loaded factory bank, changes the slots, parameters or preset that matter, and then asks the
 * processor. The resolution cases start from a new fixture each and compare addresses, so a result
 * has to be the very asset expected. The root and tuning tables run on one shared processor
 * instead, so what one row sets is still there for the next, and their order matters.
 */
#include "core/PluginProcessor.h"
#include "support/ParameterValues.h"
#include "support/SampleSlots.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A processor on a fill program whose preset's own kick is factory 3 (a kick)
// and whose main sample is factory 2, with every factory sample loaded.
struct FillFixture
{
    // The user asset gets 64 samples of audio so that it isn't empty, but it isn't installed in
    // the processor here. A case that wants it has to point userSampleAssets[0] at it, which is
    // how "empty user" can expect nothing.
    FillFixture()
    {
        loadWholeFactoryBank (p);
        makeFillProgramCurrent (p);
        preset().laneSamples[0] = BuildSampleId::subKickC;
        preset().mainSample = BuildSampleId::hardcoreTail;
        user.audio.setSize (1, 64);
        user.name = "Take";
    }

    // Gives a reference to the processor's own first preset, so a case that writes to it changes
    // what the resolver reads.
    SampleBuildPreset& preset() { return p.sampleBuildPresets[0]; }
    // The address lies inside this fixture's own bank, so it can be compared only with results
    // from the same processor.
    const SampleAsset* factory (int id) const { return &p.factoryBank[(size_t) id]; }

    GrimvaneProcessor p;
    SampleAsset user, external;
};

// One row of the table. The expected asset is a function because its address doesn't exist until
// the fixture has been built; setup runs first, and expected is then given the same fixture.
struct ResolveCase
{
    const char* what;
    std::function<void (FillFixture&)> setup;
    BuildSourceKind kind;
    int laneSample;
    bool legacy;
    std::function<const SampleAsset*(const FillFixture&)> expected;
};

const SampleAsset* none (const FillFixture&) { return nullptr; }
auto factoryResult (int id) { return [id] (const FillFixture& f) { return f.factory (id); }; }
void nothing (FillFixture&) {}
// Marks one factory sample as not loaded while the rest of the bank stays loaded, so a fallback
// has somewhere to go.
auto unload (int id) { return [id] (FillFixture& f) { setFactoryLoaded (f.p, id, false); }; }
void withUser (FillFixture& f) { f.p.userSampleAssets[0] = &f.user; }
// Sets the two older parameters and also installs the user sample. With the sample present, the
// row for legacy value 5 shows that it is passed over for not being a kick, and not because it is
// missing.
auto legacyValues (float sample, float source)
{
    return [=] (FillFixture& f)
    {
        setPlainValue (f.p, "buildSample", sample);
        setPlainValue (f.p, "buildSource", source);
        f.p.userSampleAssets[0] = &f.user;
    };
}

class ResolveBuildSource : public ::testing::TestWithParam<ResolveCase> {};

TEST_P (ResolveBuildSource, PicksTheSampleAFillWouldPlay)
{
    FillFixture f;
    GetParam().setup (f);
    // Both sides are pointers, so this checks identity: a copy with the same audio would fail.
    EXPECT_EQ (f.p.resolveBuildSourceAsset (f.preset(), GetParam().kind, GetParam().laneSample, GetParam().legacy),
               GetParam().expected (f));
}

using K = BuildSourceKind;
// For a scene kick, lane value 0 means the preset's kick and values 1 and up are one above the
// factory id, so 2 gives factory 1. A lane choice that is unloaded or isn't a kick falls back to
// the preset kick, then to factory 0, then to nothing. In legacy mode buildSample decides first: 2
// gives factory 1. At 0, buildSource decides: 1 gives factory 0. With both at 0 the main sample
// plays. In the last row, 3 maps to the unloaded factory 2, so the main sample, changed to factory
// 0, plays.
INSTANTIATE_TEST_SUITE_P (
    SourceResolution, ResolveBuildSource,
    ::testing::Values (
        ResolveCase { "scene lane 0 takes the preset kick", nothing, K::kick, 0, false, factoryResult (3) },
        ResolveCase { "scene lane 2 takes factory 1", nothing, K::kick, 2, false, factoryResult (1) },
        ResolveCase { "scene lane 13 never plays the user sample", withUser, K::kick, 13, false, factoryResult (3) },
        ResolveCase { "scene lane 5 is a snare so the preset kick", nothing, K::kick, 5, false, factoryResult (3) },
        ResolveCase { "unloaded lane sample falls back", unload (1), K::kick, 2, false, factoryResult (3) },
        ResolveCase { "preset kick not a kick gives factory 0",
                      [] (FillFixture& f) { f.preset().laneSamples[0] = BuildSampleId::steelSnare; }, K::kick, 5, false,
                      factoryResult (0) },
        ResolveCase { "no kick loaded gives nothing",
                      [] (FillFixture& f) { for (int id = 0; id < 4; ++id) setFactoryLoaded (f.p, id, false); }, K::kick, 0,
                      false, none },
        ResolveCase { "a factory kick choice needs no loaded test",
                      [] (FillFixture& f) { f.p.buildSlotIds[0] = 3; setFactoryLoaded (f.p, 3, false); }, K::kick, 0, false,
                      factoryResult (3) },
        ResolveCase { "an external kick plays its asset",
                      [] (FillFixture& f) { f.p.buildSlotIds[0] = -1; f.p.buildSlotAssets[0] = &f.external; }, K::kick, 0, false,
                      [] (const FillFixture& f) { return &f.external; } },
        ResolveCase { "roar without asset takes factory 12", [] (FillFixture& f) { f.p.buildSlotAssets[1] = nullptr; }, K::roar,
                      0, false, factoryResult (12) },
        ResolveCase { "roar without asset and factory 12 unloaded",
                      [] (FillFixture& f) { f.p.buildSlotAssets[1] = nullptr; setFactoryLoaded (f.p, 12, false); }, K::roar, 0,
                      false, none },
        ResolveCase { "stab default", nothing, K::stab, 0, false, factoryResult (13) },
        ResolveCase { "fx without asset takes factory 11", [] (FillFixture& f) { f.p.buildSlotAssets[3] = nullptr; }, K::fx, 0,
                      false, factoryResult (11) },
        ResolveCase { "gabber without asset takes factory 1", [] (FillFixture& f) { f.p.buildSlotAssets[5] = nullptr; },
                      K::gabber, 0, false, factoryResult (1) },
        ResolveCase { "an emptied external slot plays nothing", [] (FillFixture& f) { f.p.buildSlotIds[1] = -1; f.p.buildSlotAssets[1] = nullptr; },
                      K::roar, 0, false, none },
        ResolveCase { "user plays lane 0", withUser, K::user, 0, false, [] (const FillFixture& f) { return &f.user; } },
        ResolveCase { "empty user", nothing, K::user, 0, false, none },
        ResolveCase { "kind 9 counts as build and fill",
                      [] (FillFixture& f) { f.p.buildSlotAssets[8] = &f.external; }, (K) 9, 0, false,
                      [] (const FillFixture& f) { return &f.external; } },
        ResolveCase { "legacy sample 2 maps to factory 1", legacyValues (2, 0), K::kick, 0, true, factoryResult (1) },
        ResolveCase { "legacy source 1 maps to factory 0", legacyValues (0, 1), K::kick, 0, true, factoryResult (0) },
        ResolveCase { "legacy source 2 maps to factory 1", legacyValues (0, 2), K::kick, 0, true, factoryResult (1) },
        ResolveCase { "legacy 0 takes the main sample", legacyValues (0, 0), K::kick, 0, true, factoryResult (2) },
        ResolveCase { "legacy 4 is not a kick so the preset kick", legacyValues (4, 0), K::kick, 0, true, factoryResult (3) },
        ResolveCase { "legacy 5 is the user sample, not a kick", legacyValues (5, 0), K::kick, 13, true, factoryResult (3) },
        ResolveCase { "legacy map unloaded takes the main sample",
                      [] (FillFixture& f) { legacyValues (3, 0) (f); setFactoryLoaded (f.p, 2, false); f.preset().mainSample = BuildSampleId::hardPunch; },
                      K::kick, 0, true, factoryResult (0) }),
    [] (const auto& info)
    {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them to
        // be unique. Punctuation is dropped here, so two descriptions that differ only in
        // punctuation would clash. Spaces are kept for the next step, which turns "user plays lane
        // 0" into "user_plays_lane_0".
        auto name = juce::String (info.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
        return name.replaceCharacter (' ', '_').toStdString();
    });

// Roots are pitch classes from 0 for C to 11 for B, and -1 means no root. The rows share one
// processor: the filter program set near the end is not put back, so rows that need a fill program
// have to stand before it.
TEST (SourceResolution, CurrentRootFollowsTheFamilyAndItsSlot)
{
    FillFixture f;
    auto& p = f.p;
    SampleAsset tonal, untuned;
    // Both assets carry pitch class 7 and differ in the tonal flag alone, so the -1 expected for
    // the untuned one can come only from that flag.
    tonal.tonal = true;
    tonal.rootPitchClass = 7;
    untuned.rootPitchClass = 7;

    // The setups capture the processor and both assets by reference and run in the loop below, not
    // while the table is built. A user root is limited to -1 to 11, so 14 becomes 11 and -3
    // becomes -1. Kind 9 is past the last slot and reads slot 8.
    const std::tuple<const char*, std::function<void()>, int> cases[] = {
        { "user root 14 counts as 11", [&] { p.buildSourceKind = 4; p.buildUserSourceRoot = 14; }, 11 },
        { "user root -3 counts as none", [&] { p.buildSourceKind = 4; p.buildUserSourceRoot = -3; }, -1 },
        { "stab default is factory 13 rooted at C", [&] { p.buildSourceKind = 2; }, 0 },
        { "a tonal slot asset", [&] { p.buildSourceKind = 6; p.buildSlotAssets[6] = &tonal; }, 7 },
        { "an untuned slot asset", [&] { p.buildSourceKind = 6; p.buildSlotAssets[6] = &untuned; }, -1 },
        { "an empty slot", [&] { p.buildSourceKind = 7; }, -1 },
        { "kind 9 reads the last slot", [&] { p.buildSourceKind = 9; p.buildSlotAssets[8] = &tonal; }, 7 },
        { "scene on lane 0 is factory 3, sub C", [&] { p.buildSourceKind = 0; }, 0 },
        { "scene on lane 1 is factory 0, not tonal", [&] { p.buildSourceKind = 0; setPlainValue (p, "buildLane1Sample", 1); }, -1 },
        { "scene on lane 2 is factory 1, A", [&] { p.buildSourceKind = 0; setPlainValue (p, "buildLane1Sample", 2); }, 9 },
        { "scene on a filter program", [&] { p.buildSourceKind = 0; p.currentProgram = 0; }, -1 },
        { "a factory id without asset", [&] { p.buildSourceKind = 1; p.buildSlotAssets[1] = nullptr; }, -1 },
    };
    for (const auto& [what, setup, root] : cases)
    {
        // Names the row in a failure message, since all rows share the one expectation below.
        SCOPED_TRACE (what);
        setup();
        EXPECT_EQ (p.getCurrentBuildSampleRoot(), root);
    }
}

// The interval is the key minus the root, moved by an octave when it is more than six semitones
// either way. D over A is 2 - 9 = -7, which becomes +5, and G over C is 7, which becomes -5.
// Exactly 6 and -6 stay as they are, so the direction at the tritone depends on which of the two
// is higher.
TEST (SourceResolution, AutoTuneIntervalMovesATonalSampleToTheManualKey)
{
    FillFixture f;
    auto& p = f.p;
    SampleAsset rootedAt;
    rootedAt.tonal = true;
    // Mode 2 takes the key from buildKeyRoot. Rows that set mode 0 or 1 themselves still have the
    // key of an earlier row in place; with key 0 and root 9 the result would be +3, so their 0
    // shows that the mode is respected.
    const auto manual = [&] (int target) { setPlainValue (p, "buildKeyMode", 2); setPlainValue (p, "buildKeyRoot", (float) target); };
    // The id -1 marks the slot as holding an external asset, so the asset pointed at here is used
    // and not a factory sample. All slots share rootedAt, so each call also changes the root seen
    // through slots set by earlier rows.
    const auto slotRoot = [&] (int kind, int root) { p.buildSourceKind = (uint8_t) kind; rootedAt.rootPitchClass = root;
                                                     p.buildSlotIds[(size_t) kind] = -1; p.buildSlotAssets[(size_t) kind] = &rootedAt; };

    // The fx row sets tonal back to true after the untuned row cleared it; otherwise the rows that
    // are never tuned would give 0 for the wrong reason. With key 2 and root 9 they would give +5
    // if they were tuned. The row "user root 14 counts as 11" relies on the source kind and sample
    // set just before it: 2 - 11 = -9, which wraps to +3.
    const std::tuple<const char*, std::function<void()>, float> cases[] = {
        { "D over A is +5", [&] { manual (2); slotRoot (1, 9); }, 5.0f },
        { "G over C is -5", [&] { manual (7); slotRoot (2, 0); }, -5.0f },
        { "F sharp over C stays +6", [&] { manual (6); slotRoot (5, 0); }, 6.0f },
        { "C over F sharp stays -6", [&] { manual (0); slotRoot (5, 6); }, -6.0f },
        { "B over C wraps to -1", [&] { manual (11); slotRoot (1, 0); }, -1.0f },
        { "C over B wraps to +1", [&] { manual (0); slotRoot (1, 11); }, 1.0f },
        { "root above 11 counts as 11", [&] { manual (0); slotRoot (1, 20); }, 1.0f },
        { "key mode off", [&] { slotRoot (1, 9); setPlainValue (p, "buildKeyMode", 0); }, 0.0f },
        { "auto has no key", [&] { slotRoot (1, 9); setPlainValue (p, "buildKeyMode", 1); }, 0.0f },
        { "an untuned asset", [&] { manual (2); slotRoot (1, 9); rootedAt.tonal = false; }, 0.0f },
        { "fx is never tuned", [&] { manual (2); rootedAt.tonal = true; slotRoot (3, 9); }, 0.0f },
        { "scratch is never tuned", [&] { manual (2); slotRoot (6, 9); }, 0.0f },
        { "vocal is never tuned", [&] { manual (2); slotRoot (7, 9); }, 0.0f },
        { "build and fill is never tuned", [&] { manual (2); slotRoot (8, 9); }, 0.0f },
        { "user root -1", [&] { manual (2); p.buildSourceKind = 4; p.userSampleAssets[0] = &f.user; p.buildUserSourceRoot = -1; }, 0.0f },
        { "user root 14 counts as 11", [&] { manual (2); p.buildUserSourceRoot = 14; }, 3.0f },
        { "user without a sample", [&] { manual (2); p.userSampleAssets[0] = nullptr; }, 0.0f },
        { "scene kick on lane 2 is A", [&] { manual (2); p.buildSourceKind = 0; setPlainValue (p, "buildLane1Sample", 2); }, 5.0f },
        { "a filter program", [&] { manual (2); slotRoot (1, 9); p.currentProgram = 0; }, 0.0f },
    };
    for (const auto& [what, setup, semitones] : cases)
    {
        SCOPED_TRACE (what);
        setup();
        EXPECT_EQ (p.getProspectiveBuildLaneAutoTuneSemitones (0), semitones);
    }
}

// In mode 1 the key comes from the tracker. Key 2 over a sample rooted at C gives +2 at confidence
// 0.65 and no tuning at 0.6, so the limit lies between them.
TEST (SourceResolution, AutoTuneFollowsAConfidentTrackedKey)
{
    FillFixture f;
    auto& p = f.p;
    setPlainValue (p, "buildKeyMode", 1);
    p.buildSourceKind = 2; // factory 13, rooted at C
    auto& tracker = p.sampleBuildEngine.keyTracker;
    // Both published states carry the generation the tracker has now, so the confidence is the one
    // thing that differs between the two expectations.
    const uint32_t g = tracker.generation.load();
    tracker.publishedState = KeyTracker::pack (2, 0, 0.65f, g);
    EXPECT_EQ (p.getProspectiveBuildLaneAutoTuneSemitones (0), 2.0f);
    tracker.publishedState = KeyTracker::pack (2, 0, 0.6f, g);
    EXPECT_EQ (p.getProspectiveBuildLaneAutoTuneSemitones (0), 0.0f);
}
} // namespace
