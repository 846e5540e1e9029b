#include "AudioFiles.h"
#include "AudioStats.h"
#include "CommandLine.h"
#include "HardKickLoop.h"
#include "HostedPlugin.h"
#include "PluginRender.h"

#include <iostream>

namespace
{
constexpr double defaultBars = 8.0;
constexpr double progressAboveSeconds = 30.0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr int exitNonFinite = 3;

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

void printParameters (const HostedPlugin& host)
{
    std::cout << "index\tid\tname\tat 0\tat 1\tsteps\tdefault\tvalue\n";
    for (const auto& p : host.listParameters())
        std::cout << p.index << '\t' << p.id << '\t' << p.name << '\t' << p.textAtZero << '\t' << p.textAtOne << '\t'
                  << p.steps << '\t' << p.defaultText << " (" << p.defaultValue << ")\t" << p.currentText << '\n';
}

void printPrograms (const HostedPlugin& host)
{
    const auto names = host.listPrograms();
    for (int i = 0; i < names.size(); ++i)
        std::cout << i << '\t' << names[i] << '\n';
}

// The render length in samples from --bars or --seconds; fallback when neither is given.
int renderLength (const CommandLineOptions& options, double sampleRate, std::optional<double> fallbackBars)
{
    const auto& transport = options.render.transport;
    const auto secondsPerBar = transport.numerator * 4.0 / transport.denominator * 60.0 / transport.bpm;
    if (options.seconds.has_value())
        return (int) std::ceil (*options.seconds * sampleRate);
    if (const auto bars = options.bars.has_value() ? options.bars : fallbackBars)
        return (int) std::ceil (*bars * secondsPerBar * sampleRate);
    return -1;
}

// Mono to stereo copies the channel; stereo to mono averages the two.
void matchChannels (juce::AudioBuffer<float>& audio, int channels)
{
    if (audio.getNumChannels() == channels)
        return;
    juce::AudioBuffer<float> converted (channels, audio.getNumSamples());
    converted.clear();
    const auto gain = (float) channels / (float) audio.getNumChannels();
    for (int out = 0; out < channels; ++out)
        for (int in = 0; in < audio.getNumChannels(); ++in)
            if (channels == 1 || in == juce::jmin (out, audio.getNumChannels() - 1))
                converted.addFrom (out, 0, audio, in, 0, audio.getNumSamples(), channels == 1 ? gain : 1.0f);
    audio = std::move (converted);
}

juce::Result prepareInput (CommandLineOptions& options, juce::AudioBuffer<float>& audio)
{
    auto& render = options.render;
    if (options.inFile.isEmpty())
    {
        audio = makeHardKickLoop (render.sampleRate, render.channels, render.transport.bpm,
                                  renderLength (options, render.sampleRate, defaultBars));
        return juce::Result::ok();
    }

    AudioFileContents contents;
    if (auto read = readAudioFile (fileFromArgument (options.inFile), contents); read.failed())
        return read;
    if (options.rateGiven && contents.sampleRate != render.sampleRate)
        return juce::Result::fail (options.inFile + " is at " + juce::String (contents.sampleRate) + " Hz; resampling is not supported");
    if (contents.audio.getNumChannels() < 1 || contents.audio.getNumChannels() > 2)
        return juce::Result::fail (options.inFile + " is neither mono nor stereo");

    render.sampleRate = contents.sampleRate;
    if (! options.channelsGiven)
        render.channels = contents.audio.getNumChannels();
    audio = std::move (contents.audio);
    matchChannels (audio, render.channels);

    if (const auto length = renderLength (options, render.sampleRate, std::nullopt); length >= 0)
        audio.setSize (render.channels, length, true, true);
    return juce::Result::ok();
}

juce::Result configure (HostedPlugin& host, const CommandLineOptions& options)
{
    if (options.loadState.isNotEmpty())
        if (auto loaded = host.loadState (fileFromArgument (options.loadState)); loaded.failed())
            return loaded;
    if (options.program.isNotEmpty())
        if (auto chosen = host.selectProgram (options.program); chosen.failed())
            return chosen;
    for (const auto& [key, value] : options.parameters)
        if (auto set = host.setParameter (key, value); set.failed())
            return set;
    return juce::Result::ok();
}

int renderToFile (HostedPlugin& host, CommandLineOptions& options)
{
    juce::AudioBuffer<float> audio;
    if (auto input = prepareInput (options, audio); input.failed())
    {
        std::cerr << input.getErrorMessage() << '\n';
        return exitFailure;
    }

    const auto& render = options.render;
    const auto seconds = audio.getNumSamples() / render.sampleRate;
    int lastTenth = 0;
    const auto showProgress = [&] (double done)
    {
        const auto tenth = (int) (done * 10.0);
        if (seconds > progressAboveSeconds && tenth > lastTenth)
        {
            lastTenth = tenth;
            std::cerr << "rendering " << tenth * 10 << "%\n";
        }
    };

    if (auto rendered = renderThrough (host, audio, render, showProgress); rendered.failed())
    {
        std::cerr << rendered.getErrorMessage() << '\n';
        return exitFailure;
    }

    const auto out = fileFromArgument (options.outFile);
    const auto encoding = options.floatOutput ? WavEncoding::float32 : WavEncoding::pcm24;
    if (auto written = writeWav (out, audio, render.sampleRate, encoding); written.failed())
    {
        std::cerr << written.getErrorMessage() << '\n';
        return exitFailure;
    }

    const auto stats = measureAudio (audio);
    std::cout << out.getFullPathName() << ": " << juce::String (seconds, 2) << " s, " << render.sampleRate << " Hz, "
              << render.channels << " ch; " << describe (stats) << '\n';
    return stats.nonFinite > 0 ? exitNonFinite : 0;
}

int run (CommandLineOptions& options)
{
    juce::String error;
    const auto host = HostedPlugin::load (fileFromArgument (options.plugin), error);
    if (host == nullptr)
    {
        std::cerr << error << '\n';
        return exitFailure;
    }

    if (auto configured = configure (*host, options); configured.failed())
    {
        std::cerr << configured.getErrorMessage() << '\n';
        return exitFailure;
    }

    if (options.listParameters)
        printParameters (*host);
    if (options.listPrograms)
        printPrograms (*host);

    int status = 0;
    if (options.outFile.isNotEmpty())
        status = renderToFile (*host, options);

    if (status != exitFailure && options.saveState.isNotEmpty())
    {
        if (auto saved = host->saveState (fileFromArgument (options.saveState)); saved.failed())
        {
            std::cerr << saved.getErrorMessage() << '\n';
            return exitFailure;
        }
    }
    return status;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    CommandLineOptions options;
    options.plugin = KORVATH_DEFAULT_BUNDLE;
    if (auto parsed = parseCommandLine (arguments, options); parsed.failed())
    {
        std::cerr << parsed.getErrorMessage() << "\n(korvath-host --help lists the options)\n";
        return exitUsage;
    }
    if (options.help)
    {
        std::cout << usageText();
        return 0;
    }
    if (options.outFile.isEmpty() && options.saveState.isEmpty() && ! options.listParameters && ! options.listPrograms)
    {
        std::cerr << "nothing to do: give --out, --save-state, --list-params or --list-programs\n";
        return exitUsage;
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    return run (options);
}
