// A host that breaks every habit at once: odd rates, one or two channels,
// blocks from 1 to 8192 samples (beyond the announced size), a transport that
// jumps and stops, host resets, bypass, program changes between blocks, every
// parameter swept from a second thread, and inputs from music to NaN and
// 1e30. Nothing inside processBlock may allocate, free, lock or sleep; the
// output stays finite wherever the input was finite or the engines process;
// with the limiter on and the engines engaged nothing the output stage makes
// passes the ceiling once 50 ms of its samples have settled.

#include "core/PluginProcessor.h"
#include "support/AudioThreadTest.h"
#include "support/CutPrograms.h"
#include "support/FakePlayHead.h"
#include "support/HostileBlocks.h"
#include "support/LimiterCeiling.h"
#include "support/ParameterValues.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
namespace guard = audio_thread_guard;

// The engines whose programs the host drives. The cut engine leaves the
// block as it came while the host is stopped with a position; the filter
// engine then passes only exact silence as it came, and its output stage's
// ramps stand still meanwhile.
struct DrivenEngine
{
    EngineKind kind;
    // When false, a stopped block may come out exactly as it went in, so neither the ceiling nor
    // finite output can be demanded of it.
    bool processesWhileStopped;
};

// A new row does two things: the test below picks up every program of that engine, and judges its
// stopped blocks by the flag.
constexpr DrivenEngine drivenEngines[] = {
    { EngineKind::transitionFx, true },
    { EngineKind::stutter, false },
};

// An engine that is not in the table counts as idle while stopped, which makes the checks looser,
// not stricter.
bool processesWhileStopped (EngineKind kind)
{
    for (const auto& engine : drivenEngines)
        if (engine.kind == kind)
            return engine.processesWhileStopped;
    return false;
}

enum class Input
{
    music,
    square,
    silence,
    denormals,
    nan,
    infinity,
    absurd,
    // Serves as the modulus when the test cycles through the kinds, so a new kind goes before it
    // and needs its own case in fillInput.
    count
};

// The absurd input counts as finite: 1e30 fits in a float, so the output has to stay finite too.
bool isFinite (Input kind) { return kind != Input::nan && kind != Input::infinity; }

// Patterns are computed from the transport time, not from the block start, so the square wave runs
// on across blocks of any size while the transport plays.
void fillInput (Input kind, juce::AudioBuffer<float>& buffer, double rate, int64_t time, juce::Random& random)
{
    const int n = buffer.getNumSamples();
    // The NaN and infinity kinds replace only some of the samples, so they need music underneath;
    // otherwise the rest would be the previous block's output.
    if (kind == Input::music || kind == Input::nan || kind == Input::infinity)
        signals::track (buffer, rate, time, random);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            // Flips every 50 samples, a square wave with a period of 100 samples: 441 Hz at 44.1
            // kHz.
            const bool odd = ((time + i) / 50) % 2 != 0;
            switch (kind)
            {
                case Input::square: data[i] = odd ? 1.0f : -1.0f; break;
                case Input::silence: data[i] = 0.0f; break;
                // Magnitudes from 1e-40 to 7e-40, all below the smallest normal float of about
                // 1.18e-38.
                case Input::denormals: data[i] = (odd ? 1.0f : -1.0f) * 1.0e-40f * (float) (1 + i % 7); break;
                case Input::nan: if ((time + i) % 7 == 0) data[i] = std::numeric_limits<float>::quiet_NaN(); break;
                case Input::infinity:
                    if ((time + i) % 5 == 0)
                        data[i] = (odd ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
                    break;
                // Finite by itself, but its square, 1e60, overflows a float.
                case Input::absurd: data[i] = odd ? 1.0e30f : -1.0e30f; break;
                case Input::music:
                case Input::count: break;
            }
        }
    }
}

// Sets every parameter to random values, over and over, from its own thread.
// While held, it leaves the intensity, the bypass and the limiter to the
// host, which keeps the engines engaged and limited.
class ParameterSweeper
{
public:
    // Keeps pointers to the processor's parameters and starts writing to them at once, so the
    // processor must outlive this object.
    explicit ParameterSweeper (GrimvaneProcessor& processor)
        : parameters (processor.getParameters()), thread ([this] { run(); })
    {
    }

    // The thread uses the members, so it has to end before they go; destroying a joinable
    // std::thread would also terminate the program.
    ~ParameterSweeper()
    {
        stop.store (true);
        thread.join();
    }

    // Returns once no sweep of the other setting is still writing.
    void hold (bool shouldHold)
    {
        holding.store (shouldHold);
        const int start = rounds.load();
        // The round under way may have read the old flag, and its end brings the count to at most
        // start + 1. At start + 2 a whole round has also run with the new setting.
        while (rounds.load() < start + 2)
            std::this_thread::yield();
    }

private:
    void run()
    {
        const std::set<juce::String> held { "intensity", "bypass", "limiter" };
        // The seed fixes the numbers drawn, but not which block they meet, as the two threads run
        // freely.
        juce::Random random (77);
        while (! stop.load())
        {
            // Read once per round, so that a round keeps to one setting from start to end. The
            // wait in hold relies on this.
            const bool keepHeld = holding.load();
            for (auto* parameter : parameters)
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                if (ranged == nullptr || (keepHeld && held.count (ranged->paramID) > 0))
                    continue;
                // nextFloat gives 0 up to but not including 1, which fits the normalised range
                // this call expects.
                ranged->setValueNotifyingHost (random.nextFloat());
            }
            // Counted after the last write of the round, so a higher count proves to hold that
            // those writes are done.
            rounds.fetch_add (1);
            std::this_thread::yield();
        }
    }

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::atomic<bool> stop { false }, holding { false };
    std::atomic<int> rounds { 0 };
    // Declared last because members are initialised in this order: the flags and the parameter
    // list must exist before run starts.
    std::thread thread;
};

// A transport at 150 BPM that the host moves, jumps and stops.
struct Transport
{
    explicit Transport (double sampleRate) : rate (sampleRate) {}

    void publish()
    {
        head.info.setBpm (150.0);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        head.info.setTimeInSamples (time);
        // 150 BPM is 2.5 quarter notes per second, so one second of samples gives 2.5. Deriving
        // the position from the time keeps the two in step, even after a locate.
        head.info.setPpqPosition ((double) time / rate * 2.5);
        head.info.setIsPlaying (playing);
    }

    void advance (int n)
    {
        if (playing)
            time += n;
        // Published even while stopped, when the time stands still and the host goes on reporting
        // the same position.
        publish();
    }

    double rate;
    int64_t time = 0;
    // The test changes this and time directly; the head sees neither until the next publish.
    bool playing = true;
    FakePlayHead head;
};

struct HostileCase
{
    double rate;
    int channels;
};

void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.rate << " Hz, " << c.channels << " channels"; }

// What the checks found, with the first instance of each fault.
struct Findings
{
    int64_t nonFinite = 0, aboveCeiling = 0, ceilingChecked = 0;
    std::string firstNonFinite, firstAboveCeiling;

    // The counter and the text come in by reference, so one function serves both kinds of fault.
    void note (int64_t& count, std::string& first, const std::string& where)
    {
        if (count++ == 0)
            first = where;
    }
};

class HostileHost : public AudioThreadTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P (HostileHost, NeverAllocatesLocksOrPassesTheCeiling)
{
    const auto c = GetParam();
    auto processor = std::make_unique<GrimvaneProcessor>();
    const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    ASSERT_TRUE (processor->setBusesLayout (layout));
    appendCutPrograms (*processor);

    std::vector<int> programs;
    for (int p = 0; p < processor->getNumPrograms(); ++p)
        for (const auto& engine : drivenEngines)
            if (processor->programs[(size_t) p].engine == engine.kind)
                programs.push_back (p);
    ASSERT_FALSE (programs.empty());

    Transport transport (c.rate);
    transport.publish();
    processor->setPlayHead (&transport.head);
    processor->prepareToPlay (c.rate, 512);

    const int blocks = hostileBlocksPerCase;
    const int segments = (int) programs.size() * 2;
    const int segmentLength = std::max (blocks / segments, 8);
    const auto settle = (int64_t) (0.05 * c.rate);

    juce::Random random ((juce::int64) c.rate + c.channels);
    juce::AudioBuffer<float> buffer (c.channels, 8192);
    juce::MidiBuffer midi;
    Findings findings;
    bool steady = false;
    // Samples of the segment that went through the output stage with the
    // limiter on; every reset of a segment comes with its first block.
    int64_t limitedSamples = 0;
    int segment = -1;
    {
        ParameterSweeper sweeper (*processor);
        for (int block = 0; block < blocks; ++block)
        {
            if (block % segmentLength == 0)
            {
                ++segment;
                steady = segment % 2 == 0;
                limitedSamples = 0;
                sweeper.hold (steady);
                processor->setCurrentProgram (programs[(size_t) (segment / 2) % programs.size()]);
                if (steady)
                {
                    setPlainValue (*processor, "intensity", 20.0f + 80.0f * random.nextFloat());
                    setPlainValue (*processor, "bypass", 0.0f);
                    setPlainValue (*processor, "limiter", 1.0f);
                }
                switch (segment % 6)
                {
                    case 1: transport.time += random.nextInt (1 << 20); break; // a locate
                    case 2: transport.playing = false; break;
                    case 3: transport.playing = true; processor->reset(); break;
                    case 5:
                        processor->releaseResources();
                        processor->prepareToPlay (c.rate, 1 << random.nextInt (14));
                        break;
                    default: transport.playing = true; break;
                }
                transport.publish();
            }

            // Log-uniform block sizes: most are small, some far above the announced size.
            const int n = juce::jlimit (1, 8192, (int) std::exp (random.nextDouble() * std::log (8192.0)));
            buffer.setSize (c.channels, n, false, false, true);
            const auto input = (Input) ((block / 7 + segment) % (int) Input::count);
            fillInput (input, buffer, c.rate, transport.time, random);
            const bool bypassed = ! steady && random.nextInt (20) == 0;

            {
                guard::AudioSection section;
                if (bypassed)
                    processor->processBlockBypassed (buffer, midi);
                else
                    processor->processBlock (buffer, midi);
            }

            const auto engine = processor->programs[(size_t) processor->getCurrentProgram()].engine;
            const bool staged = steady && (transport.playing || (processesWhileStopped (engine) && input != Input::silence));
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float x = buffer.getSample (ch, i);
                    const auto where = [&]
                    {
                        std::ostringstream text;
                        text << "block " << block << " sample " << i << " program " << processor->getCurrentProgram()
                             << " input " << (int) input << (transport.playing ? " playing" : " stopped") << ": " << x;
                        return text.str();
                    };
                    const bool settled = staged && limitedSamples + i >= settle;
                    if (! std::isfinite (x) && (isFinite (input) || settled))
                        findings.note (findings.nonFinite, findings.firstNonFinite, where());
                    if (settled)
                    {
                        ++findings.ceilingChecked;
                        if (std::abs (x) > limiterCeiling * (1.0f + 1.0e-6f))
                            findings.note (findings.aboveCeiling, findings.firstAboveCeiling, where());
                    }
                }
            if (staged)
                limitedSamples += n;
            transport.advance (n);
        }
    }
    processor->setPlayHead (nullptr);

    EXPECT_EQ (findings.nonFinite, 0) << findings.firstNonFinite;
    EXPECT_EQ (findings.aboveCeiling, 0) << findings.firstAboveCeiling;
    EXPECT_GT (findings.ceilingChecked, (int64_t) blocks * 100) << "the steady segments were checked";
}

// A host that never prepares, or prepares with no usable rate.
TEST_F (AudioThreadTest, UnpreparedProcessorAllocatesNothing)
{
    for (const double rate : { 0.0, std::numeric_limits<double>::quiet_NaN() })
    {
        auto processor = std::make_unique<GrimvaneProcessor>();
        // The rate 0 stands for a host that never prepares. NaN fails this comparison and goes to
        // prepareToPlay with a block size of 2^30.
        if (rate == 0.0)
            processor->releaseResources();
        else
            processor->prepareToPlay (rate, 1 << 30);
        setPlainValue (*processor, "intensity", 100.0f);
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::Random random (1);
        juce::MidiBuffer midi;
        for (int block = 0; block < 8; ++block)
        {
            // Blocks 0 to 6 cover the input kinds. Block 7 is count, for which fillInput writes
            // nothing, so the last round processes the output of the one before.
            fillInput ((Input) block, buffer, 48000.0, block * 4096, random);
            const guard::AudioSection section;
            processor->processBlock (buffer, midi);
            // Runs on what processBlock has just left in the buffer, so both entry points are
            // guarded in each round.
            processor->processBlockBypassed (buffer, midi);
        }
    }
}

// The cast to int keeps the decimal point out of the test name, which gives names such as
// 44100Hz_2ch.
INSTANTIATE_TEST_SUITE_P (AudioThread, HostileHost,
                          ::testing::Values (HostileCase { 8000.0, 1 }, HostileCase { 8000.0, 2 },
                                             HostileCase { 22050.0, 1 }, HostileCase { 22050.0, 2 },
                                             HostileCase { 44100.0, 1 }, HostileCase { 44100.0, 2 },
                                             HostileCase { 96000.0, 1 }, HostileCase { 96000.0, 2 },
                                             HostileCase { 192000.0, 1 }, HostileCase { 192000.0, 2 },
                                             HostileCase { 384000.0, 1 }, HostileCase { 384000.0, 2 }),
                          [] (const auto& info)
                          { return std::to_string ((int) info.param.rate) + "Hz_" + std::to_string (info.param.channels) + "ch"; });
} // namespace
