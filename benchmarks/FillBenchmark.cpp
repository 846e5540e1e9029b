#include "RealTimeFactor.h"
#include "support/FillFixtures.h"
#include "support/TestSignals.h"

// One fill block, stereo at 48 kHz, driven straight into the fill engine.
// Stages: 0 idle (the input observer alone), 1 armed, 2 playing one voice,
// 3 playing all 64 voices of the pool (the worst case).
namespace
{
constexpr double sampleRate = 48000.0;
enum Stage { idle, armed, playingOne, playingAll };

void fillBlock (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto stage = (Stage) state.range (0);
    const auto blockSize = (int) state.range (1);

    fill::Engine e (sampleRate, blockSize);
    e.setKick (fill::makeAsset (48000, 44100.0, [] (int i) { return std::sin (0.03f * (float) i); }, 2));
    auto& engine = e.engine();
    const auto& preset = e.processor.sampleBuildPresets[0];

    // Armed sits before the fill's start; playing sits on the last hit, which has fired already.
    const double position = stage == armed ? 14.0 : 15.75;
    auto frame = fill::frameAt (position);
    e.render (frame, blockSize, blockSize);
    frame = fill::frameAt (position);
    engine.fillBlendMode = state.range (2) != 0 ? 1 : 0;

    // Voices restored before every block, so each block renders the same load.
    SampleVoice voice;
    voice.asset = &e.processor.factoryBank[0];
    voice.position = 1000.0;
    voice.increment = 44100.0 / sampleRate;
    voice.gain = 0.2f;
    voice.age = 1000;
    voice.attackSamples = 17;
    voice.active = true;
    const int voices = stage == playingAll ? SampleVoicePool::size : stage == playingOne ? 1 : 0;

    // Every block starts from the same track, copied in: the copy costs what
    // a host's input does, and no time goes to making noise.
    juce::AudioBuffer<float> track (2, blockSize), buffer (2, blockSize);
    juce::Random random (5);
    signals::noise (track, 0.3f, random);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, track, c, 0, blockSize);
        if (stage == idle)
            e.processor.observeSampleInput (buffer, true, frame.samplesPerBeat);
        else
        {
            for (int k = 0; k < voices; ++k)
                engine.voicePools[0].voices[(size_t) k] = voice;
            e.processor.processSampleBuild (buffer, preset, 1.0f, frame, false);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const bool rendering = engine.outputStageGate.getSample (0, blockSize - 1) == 1.0f;
    if (stage != idle && rendering != (stage != armed))
        state.SkipWithError ("the fill is not in the stage measured");
    reportRealTimeFactor (state, blockSize, sampleRate);
}

BENCHMARK (fillBlock)
    ->ArgNames ({ "stage", "block", "duck" })
    ->Args ({ idle, 64, 0 })->Args ({ idle, 512, 0 })
    ->ArgsProduct ({ { armed, playingOne, playingAll }, { 64, 512 }, { 0, 1 } });
} // namespace
