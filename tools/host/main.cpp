/*
 * Drives one plug-in from the command line: parse the options, load the plug-in, configure it,
 * print the lists asked for, render to a file, then save its state. The input is an audio file or
 * a generated kick loop, and prepareInput settles the final rate and channel count in the options,
 * and the length in the buffer, before the render reads them. Errors go to stderr and results to
 * stdout, and the exit code tells failure, wrong usage and non-finite samples apart.
 */
#include "AudioFiles.h"
#include "AudioStats.h"
#include "CommandLine.h"
#include "HardKickLoop.h"
#include "HostedPlugin.h"
#include "PluginRender.h"

#include <cmath>
#include <iostream>

namespace
{
constexpr double defaultBars = 8.0;
constexpr double progressAboveSeconds = 30.0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
// The file is still written and the state still saved; the code only reports the NaN or infinite
// samples.
constexpr int exitNonFinite = 3;

juce::File fileFromArgument (const juce::String& path)
{
    // getChildFile returns an absolute path as it is, so only relative ones depend on the working
    // directory.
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

// The render length in samples from --bars or --seconds, else from the fallback; none without either.
std::optional<double> renderLength (const CommandLineOptions& options, double sampleRate, std::optional<double> fallbackBars)
{
    const auto& transport = options.render.transport;
    // Seconds win over bars when both are set. The result stays a double, so that checkLength can
    // judge a huge length before it is cast to int.
    if (options.seconds.has_value())
        return std::ceil (*options.seconds * sampleRate);
    // 8 bars of 4/4 at 150 bpm are 32 quarter notes or 12.8 s, which is 614400 samples at 48000
    // Hz.
    if (const auto bars = options.bars.has_value() ? options.bars : fallbackBars)
        return std::ceil (*bars * quarterNotesPerBar (transport) * 60.0 / transport.bpm * sampleRate);
    return std::nullopt;
}

juce::Result checkLength (double samples, int channels)
{
    if (samples * channels > (double) maxAudioSamples)
        return juce::Result::fail ("the render would hold " + juce::String ((juce::int64) (samples * channels)) + " samples; the most is "
                                   + juce::String (maxAudioSamples) + " over all channels");
    return juce::Result::ok();
}

// Mono to stereo copies the channel; stereo to mono averages the two.
void matchChannels (juce::AudioBuffer<float>& audio, int channels)
{
    const auto length = audio.getNumSamples();
    if (audio.getNumChannels() == channels)
        return;

    juce::AudioBuffer<float> converted (channels, length);
    // The source has one or two channels and not the wanted count, so a mono target means a second
    // source channel exists.
    if (channels == 1)
    {
        converted.copyFrom (0, 0, audio, 0, 0, length);
        converted.addFrom (0, 0, audio, 1, 0, length);
        // Halving keeps two equal channels at their old level and two at full scale within it.
        converted.applyGain (0.5f);
    }
    else
    {
        converted.copyFrom (0, 0, audio, 0, 0, length);
        converted.copyFrom (1, 0, audio, 0, 0, length);
    }
    audio = std::move (converted);
}

juce::Result prepareInput (CommandLineOptions& options, juce::AudioBuffer<float>& audio)
{
    auto& render = options.render;
    if (options.inFile.isEmpty())
    {
        // The fallback guarantees a value, so the optional can be read unchecked.
        const auto length = *renderLength (options, render.sampleRate, defaultBars);
        if (auto fits = checkLength (length, render.channels); fits.failed())
            return fits;
        audio = makeHardKickLoop (render.sampleRate, render.channels, render.transport.bpm, (int) length);
        return juce::Result::ok();
    }

    AudioFileContents contents;
    if (auto read = readAudioFile (fileFromArgument (options.inFile), contents); read.failed())
        return read;
    // A rate that was not asked for gives way to the file's own below; only an explicit one can
    // conflict.
    if (options.rateGiven && contents.sampleRate != render.sampleRate)
        return juce::Result::fail (options.inFile + " is at " + juce::String (contents.sampleRate) + " Hz; resampling is not supported");
    if (contents.audio.getNumChannels() < 1 || contents.audio.getNumChannels() > 2)
        return juce::Result::fail (options.inFile + " is neither mono nor stereo");

    // Must come before renderLength, which turns seconds or bars into samples at this rate.
    render.sampleRate = contents.sampleRate;
    if (! options.channelsGiven)
        render.channels = contents.audio.getNumChannels();
    audio = std::move (contents.audio);
    matchChannels (audio, render.channels);

    if (const auto length = renderLength (options, render.sampleRate, std::nullopt))
    {
        if (auto fits = checkLength (*length, render.channels); fits.failed())
            return fits;
        // Keeps the existing audio: a shorter length cuts the end off, a longer one adds silence.
        // Without --bars or --seconds the file's own length stands.
        audio.setSize (render.channels, (int) *length, true, true);
    }
    return juce::Result::ok();
}

juce::Result configure (HostedPlugin& host, const CommandLineOptions& options)
{
    // The order sets the precedence: a program is chosen over the loaded state, and single
    // parameters are applied on top of both.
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
    // Has to run first, since it may change the rate and channel count that render refers to.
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
        // 0.37 gives 3 and prints 30%. lastTenth keeps blocks within one tenth from printing
        // again, and short renders stay silent.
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

    auto stats = measureAudio (audio);
    juce::String clipping;
    if (encoding == WavEncoding::pcm24)
    {
        // PCM stores full scale at most, so the levels come from the file; the
        // counts of what it could not hold come from the render.
        const auto rendered = stats;
        // Frees the render before the file is read back, so the two are not in memory together.
        // audio is empty from here on; seconds was taken earlier.
        audio.setSize (0, 0);
        AudioFileContents stored;
        if (auto read = readAudioFile (out, stored); read.failed())
        {
            std::cerr << read.getErrorMessage() << '\n';
            return exitFailure;
        }
        stats = measureAudio (stored.audio);
        stats.nonFinite = rendered.nonFinite;
        clipping = ", clipped " + juce::String (rendered.clipped);
        if (rendered.clipped > 0)
            std::cerr << "warning: " << rendered.clipped << " samples went past 0 dBFS and were clipped in the 24-bit file"
                      << " (--float keeps them)\n";
    }

    std::cout << out.getFullPathName() << ": " << juce::String (seconds, 2) << " s, " << render.sampleRate << " Hz, "
              << render.channels << " ch; " << describe (stats) << clipping << '\n';
    return stats.nonFinite > 0 ? exitNonFinite : 0;
}

int run (CommandLineOptions& options)
{
    juce::String error;
    // The plug-in lives until run returns, so listing, rendering and saving all work on the same
    // configured instance.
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

    // Non-finite output does not block the save. The state is taken after the render, so it can
    // include the end value of an intensity ramp.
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
    // Set before parsing, so the parser can replace it.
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

    // Made only once there is work to do, and declared outside run so that it outlives the
    // plug-in, which is destroyed when run returns.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    return run (options);
}
