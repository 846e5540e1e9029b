#include "core/PluginProcessor.h"

#include "editor/PluginEditor.h"

namespace
{
constexpr float idleIntensity = 1.0e-4f;
}

GrimvaneProcessor::GrimvaneProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ValtorenState", createLayout())
{
    initPrograms();
    currentProgram.store (0);
    cacheParameterPointers();
    buildFactoryBank();
    initialiseBuildSampleSelections();
    loadPreset (0);
}

GrimvaneProcessor::~GrimvaneProcessor() = default;

void GrimvaneProcessor::cacheParameterPointers()
{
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
        const auto i = (size_t) (lane - 1);
        buildLaneSampleParams[i] = raw (buildLaneId (lane, "Sample"));
        buildLaneLevelParams[i] = raw (buildLaneId (lane, "Level"));
        buildLaneTuneParams[i] = raw (buildLaneId (lane, "Tune"));
        buildLaneMuteParams[i] = raw (buildLaneId (lane, "Mute"));
    }
}

const juce::String GrimvaneProcessor::getName() const { return "Korvath Filter"; }
double GrimvaneProcessor::getTailLengthSeconds() const { return 12.0; }
bool GrimvaneProcessor::acceptsMidi() const { return false; }
bool GrimvaneProcessor::producesMidi() const { return false; }
bool GrimvaneProcessor::isMidiEffect() const { return false; }
bool GrimvaneProcessor::hasEditor() const { return true; }
juce::AudioProcessorEditor* GrimvaneProcessor::createEditor() { return new GrimvaneEditor (*this); }

void GrimvaneProcessor::reset() { pendingEngineReset.store (true); }

bool GrimvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

int GrimvaneProcessor::getNumPrograms() { return programCount; }
int GrimvaneProcessor::getCurrentProgram() { return currentProgram.load(); }
void GrimvaneProcessor::setCurrentProgram (int index) { loadPreset (index); }

const juce::String GrimvaneProcessor::getProgramName (int index)
{
    return index >= 0 && index < programCount ? juce::String (programs[(size_t) index].name) : juce::String();
}

void GrimvaneProcessor::changeProgramName (int, const juce::String&) {}

int GrimvaneProcessor::clampedProgram() const noexcept
{
    return juce::jlimit (0, std::max (programCount - 1, 0), currentProgram.load());
}

void GrimvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const double sr = std::max (sampleRate, 1.0);
    const int maxBlock = std::max (maximumExpectedSamplesPerBlock, 1);
    currentSampleRate = sr;

    transitionFxEngine.prepare (sr, maxBlock);

    outputLimiter.prepare ({ sr, (juce::uint32) maxBlock, 2 });
    outputLimiter.setThreshold (-0.3f);
    outputLimiter.setRelease (60.0f);

    resetAllEnginesFull();
}

void GrimvaneProcessor::releaseResources() { resetAllEnginesFull(); }

void GrimvaneProcessor::resetAllEnginesFull()
{
    transitionFxEngine.resetFull();
    outputLimiter.reset();

    expectedPpq = advanceExpectedPpq = nextBlockPpq = 0.0;
    expectedTime = advanceExpectedTime = 0;
    expectedPpqValid = advanceExpectedPpqValid = advanceExpectedTimeValid = expectedTimeValid = false;
    advancingBlockCount = 0;
    hostHasReportedPlaying = false;
    previousIntensity = 0.0f;
    previousBlockProgram = -1;
    previousPlaying = previousPositionValid = silenceResetDone = false;

    hostBpmValid.store (false, std::memory_order_relaxed);
    clearPublishedPosition();
    fillBeatsToDrop.store (0.0, std::memory_order_relaxed);
}

void GrimvaneProcessor::runFullReset()
{
    outputLimiter.reset();
}

void GrimvaneProcessor::trackPlayState (const HostFrame& frame)
{
    if (frame.positionValid)
        previousPlaying = frame.playing;
    previousPositionValid = frame.positionValid;
}

void GrimvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() <= 0)
        return;

    const int p = clampedProgram();
    const HostFrame frame = readHostFrame (n);
    const float intensity = juce::jlimit (0.0f, 1.0f, intensityParam->load (std::memory_order_relaxed) / 100.0f);

    const bool resetRequested = pendingEngineReset.exchange (false);
    const bool stopped = frame.positionValid && previousPlaying && ! frame.playing;
    const bool positionLost = ! frame.positionValid && previousPositionValid;
    if (resetRequested || frame.jumped || stopped || positionLost || p != previousBlockProgram)
        runFullReset();

    previousBlockProgram = p;
    trackPlayState (frame);

    previousIntensity = intensity > idleIntensity ? intensity : 0.0f;
    nextBlockPpq = frame.ppqPosition + n / std::max (frame.samplesPerBeat, 1.0);
}

void GrimvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int p = clampedProgram();
    if (programs[(size_t) p].engine == EngineKind::sampleBuild)
    {
        pendingEngineReset.store (true);
        return;
    }
    hostBypassActive = true;
    processBlock (buffer, midi);
    hostBypassActive = false;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new GrimvaneProcessor(); }
