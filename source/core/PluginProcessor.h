#pragma once

#include "core/FillSettings.h"
#include "core/FxPreset.h"
#include "core/HostFrame.h"
#include "core/HostTimingCache.h"
#include "core/WholeBars.h"
#include "core/ParameterLayout.h"
#include "core/ProgramTable.h"
#include "core/SampleBuildPreset.h"
#include "core/StutterPreset.h"
#include "samples/BuildSampleChoices.h"
#include "samples/BuildSourceKind.h"
#include "samples/FactoryBank.h"
#include "samples/LibrarySampleEntry.h"
#include "samples/SampleAsset.h"
#include "engines/OutputStageRamps.h"
#include "engines/SampleBuildEngine.h"
#include "engines/StutterCapture.h"
#include "engines/FillEndFade.h"
#include "engines/ResetTail.h"
#include "engines/TransitionFxEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <unordered_map>
#include <vector>

class GrimvaneProcessor : public juce::AudioProcessor
{
public:
    using HostFrame = ::HostFrame;
    using ProgramDescriptor = ::ProgramDescriptor;
    using EngineKind = ::EngineKind;
    using FxModuleCurve = ::FxModuleCurve;
    using FxPreset = ::FxPreset;
    using StutterPattern = ::StutterPattern;
    using StutterPreset = ::StutterPreset;
    using BuildStep = ::BuildStep;
    using BuildRhythm = ::BuildRhythm;
    using SampleBuildPreset = ::SampleBuildPreset;
    using SampleAsset = ::SampleAsset;
    using BuildSampleId = ::BuildSampleId;
    using BuildSourceKind = ::BuildSourceKind;
    using BuildSampleChoice = ::BuildSampleChoice;
    using KeyTracker = ::KeyTracker;
    using LibrarySampleEntry = ::LibrarySampleEntry;
    using PitchState = ::PitchState;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    GrimvaneProcessor();
    ~GrimvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void resetAllEnginesFull();

    // Reads the play head into a frame, updates the block-to-block tracking
    // (the next block's fallback position included) and publishes bar and
    // beat for the editor.
    HostFrame readHostFrame (int numSamples);

    // Clamped index of the current program.
    int clampedProgram() const noexcept;

    juce::AudioProcessorValueTreeState apvts;

    // Program table and presets: filled once by the constructor, read-only afterwards.
    ProgramArray programs {};
    int32_t programCount = 0;
    std::array<FxPreset, fxPresetCount> fxPresets {};
    std::array<SampleBuildPreset, sampleBuildPresetCount> sampleBuildPresets {};
    std::array<StutterPreset, stutterPresetCount> stutterPresets {};

    std::atomic<int> currentProgram { 0 };
    std::atomic<bool> pendingEngineReset { false };
    std::atomic<bool> legacyParameterMode { false };

    TransitionFxEngine transitionFxEngine;
    SampleBuildEngine sampleBuildEngine;
    StutterCapture stutterCapture;
    juce::dsp::Limiter<float> outputLimiter;
    LinearRamp performanceActiveRamp;
    LinearRamp performanceIntensityRamp;
    OutputStageRamps outputStageRamps;
    ResetTail resetTail;
    FillEndFade fillEndFade;

    bool hostBypassActive = false;

    // The process's shared factory samples, taken by the constructor and never
    // replaced, so the slots may point into it for the processor's lifetime.
    FactoryBank factoryBank;

    // User lanes: paths and assets under sampleMutex; the audio thread loads
    // the asset pointers without it.
    std::mutex sampleMutex;
    std::array<juce::String, userSampleLaneCount> userSamplePaths;
    std::array<std::atomic<const SampleAsset*>, userSampleLaneCount> userSampleAssets {};

    // Choice slots: the texts under sampleChoiceMutex; each slot's asset and id
    // are single words that the audio thread reads without a lock. Every asset
    // pointed to lives as long as the processor.
    std::array<juce::String, buildSampleSlotCount> buildSampleChoices;
    std::array<std::atomic<const SampleAsset*>, buildSampleSlotCount> buildSlotAssets {};
    std::array<std::atomic<int32_t>, buildSampleSlotCount> buildSlotIds {}; // factory id, externalSlotId or sceneSlotId
    mutable std::mutex sampleChoiceMutex;
    std::vector<LibrarySampleEntry> librarySamples; // the last finished scan, in sort order
    juce::String sampleLibraryRoot;
    juce::String libraryStatusText { "FACTORY BANK READY" };
    std::atomic<int32_t> sampleChoicesRevision { 0 };

    // The library indexer: at most one scan at a time, on its own thread.
    // The thread object is touched only by the message thread.
    std::thread libraryScanThread;
    std::atomic<bool> libraryScanCancel { false };
    std::atomic<bool> libraryScanRunning { false };
    // Runs on the scan thread before each file; set only while no scan runs.
    std::function<void (const juce::File&)> libraryScanFileHook;

    // Stops any running scan and indexes that folder on the scan thread.
    void startBuildSampleLibraryScan (const juce::File& folder);

    // Sets the nine sample slots to their defaults.
    void initialiseBuildSampleSelections();
    // Assigns a choice text to the slot of a sample family.
    juce::Result selectBuildSampleChoice (BuildSourceKind kind, const juce::String& text,
                                          HostNotice notice = HostNotice::send);
    // Takes a user file into a user lane (0..3); lane 0 is also the user slot.
    juce::Result loadUserSampleWithResult (int lane, const juce::File& file, HostNotice notice = HostNotice::send);
    // The entries a sample chooser offers for a family.
    std::vector<BuildSampleChoice> getBuildSampleChoices (BuildSourceKind kind) const;

    // The sample a fill of that preset plays for a family, or null. The lane
    // value is "buildLane1Sample" rounded and clamped to 0..13. Lock-free.
    const SampleAsset* resolveBuildSourceAsset (const SampleBuildPreset& preset, BuildSourceKind kind, int32_t laneSample,
                                                bool legacy) const;
    // Root pitch class (0..11, -1) of the sample the current family selects.
    int32_t getCurrentBuildSampleRoot() const;
    // Semitones (-6..+6) that auto-tune would move the current fill sample by.
    float getProspectiveBuildLaneAutoTuneSemitones (int32_t lane) const;

    // Decodes a user or library file for one sample family, or returns the
    // asset decoded before; an error text (out null) or empty (out set). Runs
    // on the caller's thread, never on the audio thread.
    juce::String getOrDecodeExternalSample (BuildSourceKind kind, const juce::File& file, const SampleAsset*& out);

    // Decoded external samples, guarded by sampleMutex. The list only grows, so
    // every asset lives until the processor is destroyed.
    static constexpr size_t sampleCacheLimit = 268435456; // bytes of decoded audio
    std::vector<std::unique_ptr<SampleAsset>> decodedSamples;
    std::unordered_map<std::string, const SampleAsset*> sampleCache;
    size_t sampleCacheBytes = 0;

    // Decodes an in-memory WAV file into an asset with the given display name;
    // a file that cannot be read leaves the asset's rate and name as they were.
    static void decodeWav (const void* data, size_t size, const juce::String& name, SampleAsset& asset);

    // Key and tempo read from a file name without its extension; pure, any thread.
    // The root is 0..11 or -1 (no key, or two different keys); the tempo 40..400 or 0.
    static int32_t parseRootPitchClass (const juce::String& name);
    static double parseSourceBpm (const juce::String& name);

    // Fill settings, shared without locks: single values by atomic exchange,
    // the mask by compare-and-swap, the pattern inside PatternEdit.
    FillPatternCells buildBeatSteps {}; // row r is beat r + 1; <= 0 off, 1 hit, >= 2 accent
    std::atomic<bool> buildCustomPattern { false };
    std::atomic<int32_t> patternRevision { 0 };
    std::atomic<bool> legacySampleBuildMode { false };
    std::atomic<int32_t> buildTargetBar { 3 };     // bar last added to the mask, 0..3
    std::atomic<int32_t> buildTargetBarMask { 8 }; // bit b: the fill may end with bar b + 1
    std::atomic<int32_t> buildGridDivision { 2 };  // 0..3: 2, 4, 8 or 16 hits per beat
    std::atomic<uint8_t> buildSourceKind { 0 };    // a BuildSourceKind
    std::atomic<uint8_t> buildDuration { 0 };      // 0 one beat, 1 two beats, 2 one bar
    std::atomic<bool> buildBlendMode { false };    // false REPLACE, true DUCK
    std::atomic<int32_t> buildUserSourceRoot { -1 };

    // Live fill status: written by the audio thread, polled by the editor.
    std::atomic<int32_t> fillLiveStep { -1 };
    std::atomic<int32_t> fillLiveBeat { -1 };
    std::atomic<float> fillLiveProgress { 0.0f };
    std::atomic<uint8_t> fillLiveState { 0 }; // 0 idle, 1 armed, 2 playing
    std::atomic<double> fillBeatsToDrop { 0.0 };

    // Raised by the editor's LISTEN; taken by exchange on the audio thread.
    std::atomic<bool> keyRelearnRequested { false };

    // Host fields published for the editor.
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<bool> hostBpmValid { false };
    std::atomic<int> hostBarNumber { 0 };
    std::atomic<int> hostBeatNumber { 0 };
    std::atomic<float> hostBeatPhase { 0.0f };
    std::atomic<float> hostBarPhase { 0.0f };
    std::atomic<bool> hostPlaying { false };
    std::atomic<bool> hostPositionValid { false };

    double currentSampleRate = 44100.0;
    // The buffers are sized: false until the first usable `prepareToPlay`,
    // and the audio passes through untouched while it is false.
    std::atomic<bool> prepared { false };
    static constexpr int maxPreparedBlockSize = 65536;

    // Block-to-block tracking, audio thread only.
    double nextBlockPpq = 0.0;
    int64_t expectedTime = 0;
    bool expectedTimeValid = false;
    double expectedPpq = 0.0;
    bool expectedPpqValid = false;
    double advanceExpectedPpq = 0.0;
    bool advanceExpectedPpqValid = false;
    int64_t advanceExpectedTime = 0;
    bool advanceExpectedTimeValid = false;
    int advancingBlockCount = 0;
    bool hostHasReportedPlaying = false;
    float previousIntensity = 0.0f;
    int previousBlockProgram = -1;
    bool bypassResetDone = false;
    bool previousPlaying = false;
    bool previousPositionValid = false;
    bool silenceResetDone = false;
    MeterLengths meter;
    BlockTempo blockTempo;
    WholeBars barsAtPosition, barsFromBarStart;

    // Raw parameter values, read by the audio thread without lookups.
    std::array<std::atomic<float>*, fxModuleCount> fxPowerParams {};
    std::array<std::atomic<float>*, fxModuleCount> fxOnParams {};
    std::atomic<float>* intensityParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* stereoMinParam = nullptr;
    std::atomic<float>* limiterParam = nullptr;
    std::atomic<float>* bypassParam = nullptr;
    std::atomic<float>* loopOnParam = nullptr;
    std::atomic<float>* loopLengthParam = nullptr;
    std::atomic<float>* pitchOnParam = nullptr;
    std::atomic<float>* pitchShiftParam = nullptr;
    std::atomic<float>* buildSourceParam = nullptr;
    std::atomic<float>* buildPatternParam = nullptr;
    std::atomic<float>* buildPressureParam = nullptr;
    std::atomic<float>* buildVoidParam = nullptr;
    std::atomic<float>* buildSampleParam = nullptr;
    std::atomic<float>* sampleMixParam = nullptr;
    std::atomic<float>* sampleTuneParam = nullptr;
    std::atomic<float>* stutterMixParam = nullptr;
    std::atomic<float>* buildAltSampleParam = nullptr;
    std::atomic<float>* buildLengthParam = nullptr;
    std::atomic<float>* buildLaunchParam = nullptr;
    std::atomic<float>* buildReplaceParam = nullptr;
    std::atomic<float>* buildGapParam = nullptr;
    std::atomic<float>* buildKeyModeParam = nullptr;
    std::atomic<float>* buildKeyRootParam = nullptr;
    std::atomic<float>* buildFillLengthParam = nullptr;
    std::atomic<float>* buildDropGridParam = nullptr;
    std::array<std::atomic<float>*, buildLaneCount> buildLaneSampleParams {};
    std::array<std::atomic<float>*, buildLaneCount> buildLaneLevelParams {};
    std::array<std::atomic<float>*, buildLaneCount> buildLaneTuneParams {};
    std::array<std::atomic<float>*, buildLaneCount> buildLaneMuteParams {};

    // Remembers the play state of a block once its reset decisions are made.
    void trackPlayState (const HostFrame& frame);

    // Writes a program's values into the parameters and makes it current;
    // an index outside the table changes nothing.
    void loadPreset (int index);

    //==============================================================================
    // Audio engines (source/engines). Audio thread only.

    // Renders a block of a filter-transition or rhythmic-cut program in chunks
    // of at most 16 samples, crossfaded against the input by the activity ramp.
    void processPerformance (juce::AudioBuffer<float>& buffer, const ProgramDescriptor& program, float intensity,
                             const HostFrame& frame);
    void processFx (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float chunkIntensity, const HostFrame& chunkFrame);
    // Module m's amount for a chunk: the module ramp's value at the chunk's end.
    float moduleAmount (int module, const FxPreset& preset, float chunkIntensity, int chunkLength);
    // CUT: two swept state-variable filters, faded in by their own mix ramp.
    void processFxFilter (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount);
    void processPitch (juce::AudioBuffer<float>& buffer, float semitones, float mix, PitchState& state);
    // The "pitchOn" shift at the end of the chain; it fades out when switched off.
    void applyGlobalPitch (juce::AudioBuffer<float>& chunk);
    void applyOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    // ECHO and SPACE work on the send buffers of the chunk's first numSamples samples.
    void processFxEcho (const FxPreset& preset, float amount, const HostFrame& chunkFrame, int numSamples);
    void processFxSpace (const FxPreset& preset, float amount, int numSamples);
    void processInputFollower (const juce::AudioBuffer<float>& chunk);
    void processFxAir (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount);
    void processFxRise (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount);
    void processFxJet (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount);
    void processFxPulse (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount, const HostFrame& chunkFrame);
    void processFxLoop (juce::AudioBuffer<float>& chunk, const HostFrame& chunkFrame);
    void captureFxLoopHistory (const juce::AudioBuffer<float>& buffer);
    void processStutter (juce::AudioBuffer<float>& buffer, const StutterPreset& preset, float intensity, const HostFrame& frame);
    // Returns true when a fill ended or was stopped in this block.
    bool processSampleBuild (juce::AudioBuffer<float>& buffer, const SampleBuildPreset& preset, float intensity,
                             const HostFrame& frame, bool legacy);
    void observeSampleInput (const juce::AudioBuffer<float>& buffer, bool playing, double samplesPerBeat);

private:
    // Program table and presets (ProgramTable.cpp).
    void initPrograms();
    FxPreset& addFxProgram (int index, const char* id, const char* name, std::initializer_list<int> modules);
    SampleBuildPreset& addBuildProgram (int index, const char* id, const char* name,
                                        BuildSampleId mainSample, BuildSampleId accentSample, BuildRhythm rhythm);
    StutterPreset& addStutterProgram (int index, const char* id, const char* name, StutterPattern pattern);

    // The last step of every successful choice: engines reset, host told
    // unless the notice is withheld.
    juce::Result choiceStored (HostNotice notice);
    // Tells the host that state outside the parameters changed.
    void noticeSampleChange (HostNotice notice);
    // Sets the cancel flag, joins the scan thread and clears the running flag.
    void stopBuildSampleLibraryScan();
    // The scan thread's body: walks the folder and hands the result over.
    void scanBuildSampleLibrary (const juce::File& root);

    void cacheParameterPointers();
    void publishHostFrame (const HostFrame& frame);
    void clearPublishedPosition();

    // Block dispatch (source/core/BlockDispatch.cpp).
    bool takeFullResetDecision (const HostFrame& frame, int program);
    void runFullReset (float intensity);
    void resetEngines (bool forgetKey);
    void showFillIdle();
    float dispatchBlock (juce::AudioBuffer<float>& buffer, const ProgramDescriptor& program, float intensity,
                         const HostFrame& frame, bool fullResetRan);
    void applyFillOutputRuns (juce::AudioBuffer<float>& buffer, bool fillStopped);
    void fadeFillStop (juce::AudioBuffer<float>& buffer);

    // Output stage forms (source/engines/OutputStage.cpp).
    void applyFillOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, float gain, bool limiterOn);
    void applyRampedOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, float gain, bool limiterOn);

    // Performance chunk steps (source/engines/PerformancePath.cpp).
    void applyStereoFocus (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float chunkIntensity);
    void fadeOutGlobalPitch (juce::AudioBuffer<float>& chunk);
    void applyPreDropVoid (juce::AudioBuffer<float>& chunk, float chunkIntensity);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrimvaneProcessor)
};
