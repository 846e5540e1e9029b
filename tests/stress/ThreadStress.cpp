// Races the audio thread against the message thread, for ThreadSanitizer:
// one thread processes blocks without pause while the message thread opens
// and closes the editor (whose own timer runs in the dispatch loop), saves
// and restores state, changes programs and parameters and resets the host.
// The processor lives on the heap, where ThreadSanitizer sees every race.
//   KorvathThreadStress [seconds, default 20]
// Exits non-zero when ThreadSanitizer reports (run with halt_on_error=1).

#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"
#include "support/TestSignals.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
// Processes blocks of a moving track until stopped; the play head is the
// audio thread's own, as in a host.
class AudioThread
{
public:
    explicit AudioThread (GrimvaneProcessor& p) : processor (p)
    {
        advance (0);
        processor.setPlayHead (&head);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running.store (false);
        thread.join();
        processor.setPlayHead (nullptr);
    }

    int64_t blocks() const { return processed.load(); }

private:
    void advance (int n)
    {
        time += n;
        head.info.setBpm (150.0);
        head.info.setTimeInSamples (time);
        head.info.setPpqPosition ((double) time / 48000.0 * 2.5);
        head.info.setIsPlaying (true);
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (5);
        while (running.load())
        {
            signals::track (buffer, 48000.0, time, random);
            processor.processBlock (buffer, midi);
            advance (buffer.getNumSamples());
            processed.fetch_add (1);
        }
    }

    GrimvaneProcessor& processor;
    FakePlayHead head;
    int64_t time = 0;
    std::atomic<bool> running { true };
    std::atomic<int64_t> processed { 0 };
    std::thread thread;
};

// One message-thread action per tick, chosen at random, until the time is up.
class MessageThreadActions : private juce::Timer
{
public:
    MessageThreadActions (GrimvaneProcessor& p, double seconds)
        : processor (p), end (juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0)
    {
        startTimer (1);
    }

    ~MessageThreadActions() override
    {
        stopTimer();
        closeEditor();
    }

    int64_t count = 0;

private:
    void timerCallback() override
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        ++count;
        switch (random.nextInt (6))
        {
            case 0:
                if (editor == nullptr)
                    editor.reset (processor.createEditorIfNeeded());
                else
                    closeEditor();
                break;
            case 1:
                processor.getStateInformation (saved);
                break;
            case 2:
                if (saved.getSize() > 0)
                    processor.setStateInformation (saved.getData(), (int) saved.getSize());
                break;
            case 3:
                processor.setCurrentProgram (random.nextInt (processor.getNumPrograms()));
                break;
            case 4:
                processor.reset();
                break;
            default:
            {
                const auto& parameters = processor.getParameters();
                for (int i = 0; i < 8; ++i)
                    parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
                break;
            }
        }
    }

    void closeEditor() { editor.reset(); }

    GrimvaneProcessor& processor;
    const double end;
    juce::Random random { 11 };
    juce::MemoryBlock saved;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 20.0;
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    auto processor = std::make_unique<GrimvaneProcessor>();
    processor->prepareToPlay (48000.0, 512);

    int64_t blocks = 0, actions = 0;
    {
        AudioThread audio (*processor);
        MessageThreadActions messages (*processor, seconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
        blocks = audio.blocks();
        actions = messages.count;
    }
    processor.reset();
    std::printf ("%lld blocks processed against %lld message-thread actions\n", (long long) blocks, (long long) actions);
    return blocks > 0 && actions > 0 ? 0 : 1;
}
