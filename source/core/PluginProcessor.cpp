/*
 * Sets up the processor and answers the host's calls outside normal block processing. The
 * constructor fills the program table, caches pointers to the parameter values and loads the first
 * program; prepareToPlay then sizes the engines and ramps for a sample rate, clears them and
 * raises the prepared flag that processBlock checks. Requests to start afresh go through
 * pendingEngineReset, which the next processBlock takes up, so the engines are not touched by the
 * call that asks.
 */
#include "core/PluginProcessor.h"

#include "editor/PluginEditor.h"

GrimvaneProcessor::GrimvaneProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ValtorenState", createLayout())
{
    // loadPreset comes last, after the program table and the parameter pointers are in place. The
    // parameter tree itself already exists, since the initialiser list builds it before this body
    // runs.
    initPrograms();
    currentProgram.store (0);
    cacheParameterPointers();
    initialiseBuildSampleSelections();
    loadPreset (0);
}

// The scan thread reads members, so it stops before any of them goes.
GrimvaneProcessor::~GrimvaneProcessor() { stopBuildSampleLibraryScan(); }

void GrimvaneProcessor::cacheParameterPointers()
{
    // Each pointer leads to an atomic that the parameter tree owns, so the audio code reads values
    // without a look-up by name. The values are plain, not normalised, which is why percentages
    // are divided by 100 where they are used. An id that the layout lacks gives a null pointer, so
    // these strings must match createLayout.
    auto raw = [this] (const juce::String& id) { return apvts.getRawParameterValue (id); };

    for (int m = 0; m < fxModuleCount; ++m)
    {
        fxPowerParams[(size_t) m] = raw (fxPowerId (m));
        fxOnParams[(size_t) m] = raw (fxOnId (m));
    }

    intensityParam = raw ("intensity");
    outputParam = raw ("output");
    stereoMinParam = raw ("stereoMin");
    limiterParam = raw ("limiter");
    bypassParam = raw ("bypass");
    loopOnParam = raw ("loopOn");
    loopLengthParam = raw ("loopLength");
    pitchOnParam = raw ("pitchOn");
    pitchShiftParam = raw ("pitchShift");
    buildSourceParam = raw ("buildSource");
    buildPatternParam = raw ("buildPattern");
    buildPressureParam = raw ("buildPressure");
    buildVoidParam = raw ("buildVoid");
    buildSampleParam = raw ("buildSample");
    sampleMixParam = raw ("sampleMix");
    sampleTuneParam = raw ("sampleTune");
    stutterMixParam = raw ("stutterMix");
    buildAltSampleParam = raw ("buildAltSample");
    buildLengthParam = raw ("buildLength");
    buildLaunchParam = raw ("buildLaunch");
    buildReplaceParam = raw ("buildReplace");
    buildGapParam = raw ("buildGap");
    buildKeyModeParam = raw ("buildKeyMode");
    buildKeyRootParam = raw ("buildKeyRoot");
    buildFillLengthParam = raw ("buildFillLength");
    buildDropGridParam = raw ("buildDropGrid");

    for (int lane = 1; lane <= buildLaneCount; ++lane)
    {
        // Ids count lanes from 1 and the arrays from 0: "buildLane1Sample" lands in slot 0.
        const auto i = (size_t) (lane - 1);
        buildLaneSampleParams[i] = raw (buildLaneId (lane, "Sample"));
        buildLaneLevelParams[i] = raw (buildLaneId (lane, "Level"));
        buildLaneTuneParams[i] = raw (buildLaneId (lane, "Tune"));
        buildLaneMuteParams[i] = raw (buildLaneId (lane, "Mute"));
    }
}

const juce::String GrimvaneProcessor::getName() const { return "Korvath Filter"; }
// A fixed figure, whatever the program or its settings.
double GrimvaneProcessor::getTailLengthSeconds() const { return 12.0; }
bool GrimvaneProcessor::acceptsMidi() const { return false; }
bool GrimvaneProcessor::producesMidi() const { return false; }
bool GrimvaneProcessor::isMidiEffect() const { return false; }
bool GrimvaneProcessor::hasEditor() const { return true; }
juce::AudioProcessorEditor* GrimvaneProcessor::createEditor() { return new GrimvaneEditor (*this); }

// Only leaves a request. takeFullResetDecision picks it up at the next block, and the engines are
// reset there.
void GrimvaneProcessor::reset() { pendingEngineReset.store (true); }

bool GrimvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono and stereo are accepted, but input and output must have the same layout.
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

int GrimvaneProcessor::getNumPrograms() { return programCount; }
int GrimvaneProcessor::getCurrentProgram() { return currentProgram.load(); }
// The index goes on unchecked; readers of currentProgram such as clampedProgram limit it for
// themselves.
void GrimvaneProcessor::setCurrentProgram (int index) { loadPreset (index); }

const juce::String GrimvaneProcessor::getProgramName (int index)
{
    return index >= 0 && index < programCount ? juce::String (programs[(size_t) index].name) : juce::String();
}

// Names come from the program table, so a host's renaming is ignored.
void GrimvaneProcessor::changeProgramName (int, const juce::String&) {}

int GrimvaneProcessor::clampedProgram() const noexcept
{
    // The inner max keeps the upper limit from falling below the lower one if the table were
    // empty.
    return juce::jlimit (0, std::max (programCount - 1, 0), currentProgram.load());
}

void GrimvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Without a usable rate nothing can be sized; the audio passes through
    // until a host announces one.
    if (! std::isfinite (sampleRate))
    {
        // Makes processBlock return early, even if an earlier call had prepared the engines.
        prepared.store (false);
        return;
    }

    // A finite rate of zero or less becomes 1, so the rate can be divided by below.
    const double sr = std::max (sampleRate, 1.0);
    // Larger blocks run whole through the 16-sample chunks, so nothing needs
    // buffers longer than this, whatever a host announces.
    const int maxBlock = juce::jlimit (1, maxPreparedBlockSize, maximumExpectedSamplesPerBlock);
    currentSampleRate = sr;

    const auto& program = programs[(size_t) clampedProgram()];
    // The engine is prepared whatever program is selected. Another engine's presetIndex refers to
    // a different table, so slot 0 is used then.
    const auto fxPreset = program.engine == EngineKind::transitionFx ? (size_t) program.presetIndex : 0;
    transitionFxEngine.prepare (sr, maxBlock, spaceReverbParameters (fxPresets[fxPreset]));
    sampleBuildEngine.prepare (sr, maxBlock);
    stutterCapture.prepareRing (sr);

    outputLimiter.prepare ({ sr, (juce::uint32) maxBlock, 2 });
    outputLimiter.setThreshold (-0.3f);
    outputLimiter.setRelease (60.0f);

    // Sets current and target alike, so each ramp starts settled on its value instead of gliding
    // to it at the start of playback.
    auto prepareRamp = [sr] (LinearRamp& ramp, double milliseconds, float value)
    {
        ramp.setLength (LinearRamp::stepsFor (milliseconds, sr));
        ramp.setCurrentAndTarget (value);
    };
    const auto relaxed = std::memory_order_relaxed;
    prepareRamp (performanceActiveRamp, 5.0, 0.0f);
    prepareRamp (performanceIntensityRamp, 10.0, 0.0f);
    // A setting of -100 dB or lower gives a gain of exactly 0.
    prepareRamp (outputStageRamps.outputGainRamp, 10.0, juce::Decibels::decibelsToGain (outputParam->load (relaxed), -100.0f));
    prepareRamp (outputStageRamps.limiterBlendRamp, 5.0, limiterParam->load (relaxed) > 0.5f ? 1.0f : 0.0f);
    outputStageRamps.limiterGain = 1.0f;
    // Per-sample coefficient for a 60 ms time constant, matching the limiter's release above: at
    // 48000 Hz it is exp(-1/2880), about 0.99965.
    outputStageRamps.release = std::exp (-1.0f / (0.06f * (float) sr));
    resetTail.prepare (sr);
    fillEndFade.prepare (sr);
    prepareRamp (stutterCapture.stutterGateRamp, 3.0, 0.0f);
    prepareRamp (stutterCapture.stutterMixRamp, 5.0, juce::jlimit (0.0f, 1.0f, stutterMixParam->load (relaxed) / 100.0f));

    // Clears what the preparation above has sized, and must come before the flag lets processBlock
    // in.
    resetAllEnginesFull();
    prepared.store (true);
}

// Leaves prepared as it is and clears the same state as the end of prepareToPlay.
void GrimvaneProcessor::releaseResources() { resetAllEnginesFull(); }

// Goes further than runFullReset: it also empties the capture ring and forgets the host timing and
// the previous block. It does not set the ramps; prepareToPlay does that, and so does the full
// reset that the next block runs.
void GrimvaneProcessor::resetAllEnginesFull()
{
    transitionFxEngine.resetFull();
    sampleBuildEngine.invalidateRealtime (true);
    // Skips rewriting a ring that is already marked as all zeros.
    if (! stutterCapture.captureRing.hasBeenCleared())
        stutterCapture.captureRing.clear();
    stutterCapture.captureWrite = 0;
    stutterCapture.resetCapture();
    outputLimiter.reset();
    resetTail.clear();
    fillEndFade.clear();

    // The zeros carry no meaning of their own; the valid flags below mark the predictions as
    // unusable until new ones are made.
    expectedPpq = advanceExpectedPpq = nextBlockPpq = 0.0;
    expectedTime = advanceExpectedTime = 0;
    expectedPpqValid = advanceExpectedPpqValid = advanceExpectedTimeValid = expectedTimeValid = false;
    advancingBlockCount = 0;
    hostHasReportedPlaying = false;
    // At 0 the first block cannot be taken for a fall to idle.
    previousIntensity = 0.0f;
    // No program has this index, since clampedProgram gives 0 or more, so the next block is bound
    // to run a full reset.
    previousBlockProgram = -1;
    previousPlaying = previousPositionValid = silenceResetDone = false;

    hostBpmValid.store (false, std::memory_order_relaxed);
    clearPublishedPosition();
    fillBeatsToDrop.store (0.0, std::memory_order_relaxed);
}

void GrimvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int p = clampedProgram();
    if (programs[(size_t) p].engine == EngineKind::sampleBuild)
    {
        // The audio passes through untouched, and the request stays set until the first normal
        // block, which then starts afresh instead of resuming from before the bypass.
        pendingEngineReset.store (true);
        return;
    }
    // The other engines keep running under host bypass. The flag is up just for this call, so that
    // code inside processBlock can tell the two cases apart.
    hostBypassActive = true;
    processBlock (buffer, midi);
    hostBypassActive = false;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new GrimvaneProcessor(); }
