/*
 * Turns command line arguments into CommandLineOptions through one table of options, from which
 * the usage text is built too. The parser looks up each argument's row, finds its value and calls
 * the row's apply function, which checks the value and stores it. The small helpers above the
 * table do the checking and return a juce::Result, and the first failure ends the parse. Options
 * are applied strictly in the order given, so checks between options see only what came earlier.
 */
#include "CommandLine.h"
#include "PlainNumber.h"

#include <cmath>
#include <functional>

namespace
{
using Apply = std::function<juce::Result (CommandLineOptions&, const juce::String& value)>;

// One row of the table. The parser passes apply an empty value for a flag, and the flag rows
// ignore it.
struct Option
{
    const char* name;
    const char* valueName; // empty for a flag
    const char* help;
    Apply apply;
};

// Both limits are allowed values. The result is stored before the range check, so after a range
// failure it holds the refused number; after unreadable text it is untouched.
juce::Result number (const juce::String& text, double lowest, double highest, double& result)
{
    const auto parsed = parsePlainNumber (text.trim());
    if (! parsed.has_value())
        return juce::Result::fail ("\"" + text + "\" is not a number");
    result = *parsed;
    if (result < lowest || result > highest)
        return juce::Result::fail (text + " is outside " + juce::String (lowest) + " to " + juce::String (highest));
    return juce::Result::ok();
}

// Parses into a local double first, so the result changes only on success. "512" passes, "4.5" is
// refused because its floor is 4.
juce::Result wholeNumber (const juce::String& text, int lowest, int highest, int& result)
{
    double value = 0.0;
    if (auto parsed = number (text, lowest, highest, value); parsed.failed())
        return parsed;
    if (value != std::floor (value))
        return juce::Result::fail ("\"" + text + "\" is not a whole number");
    result = (int) value;
    return juce::Result::ok();
}

// Reads "6/8" as numerator 6 and denominator 8. The parts are stored as they are read, so a
// refused denominator such as the 3 in "4/3" is already in the transport when the failure returns.
juce::Result timeSignature (const juce::String& text, TransportSettings& transport)
{
    if (! text.containsChar ('/'))
        return juce::Result::fail ("a time signature looks like 4/4, not \"" + text + "\"");
    if (auto n = wholeNumber (text.upToFirstOccurrenceOf ("/", false, false), 1, 64, transport.numerator); n.failed())
        return n;
    if (auto d = wholeNumber (text.fromFirstOccurrenceOf ("/", false, false), 1, 64, transport.denominator); d.failed())
        return d;
    if (! juce::isPowerOfTwo (transport.denominator))
        return juce::Result::fail ("a time signature's denominator is a power of two");
    return juce::Result::ok();
}

// "20:80" ramps from 20 to 80, while "50" gives both ends 50 and so a constant intensity. The ramp
// is built locally and reaches the render settings only once both ends have passed.
juce::Result intensityRamp (const juce::String& text, RenderSettings& render)
{
    IntensityRamp ramp;
    const auto hasEnd = text.containsChar (':');
    if (auto a = number (text.upToFirstOccurrenceOf (":", false, false), 0.0, 100.0, ramp.from); a.failed())
        return a;
    ramp.to = ramp.from;
    // With a colon present the end must be a number as well; it does not fall back to the start
    // value.
    if (hasEnd)
        if (auto b = number (text.fromFirstOccurrenceOf (":", false, false), 0.0, 100.0, ramp.to); b.failed())
            return b;
    render.intensity = ramp;
    return juce::Result::ok();
}

juce::Result transportMode (CommandLineOptions& o, TransportSettings::Mode mode)
{
    // The playing mode stands for "neither flag seen yet". Any second transport flag therefore
    // fails, even the same one repeated.
    if (o.render.transport.mode != TransportSettings::Mode::playing)
        return juce::Result::fail ("--stopped and --no-playhead exclude each other");
    o.render.transport.mode = mode;
    return juce::Result::ok();
}

// Shared by --bars and --seconds, each passing its own field as chosen and the rival's as other,
// so at most one of the two is ever set. Repeating the same option replaces its value. The limits
// 0.001 and 3600 apply to bars and seconds alike.
juce::Result length (std::optional<double>& chosen, const std::optional<double>& other, const juce::String& text)
{
    if (other.has_value())
        return juce::Result::fail ("give --bars or --seconds, not both");
    double value = 0.0;
    if (auto parsed = number (text, 0.001, 3600.0, value); parsed.failed())
        return parsed;
    chosen = value;
    return juce::Result::ok();
}

juce::Result setText (juce::String& field, const juce::String& value)
{
    field = value;
    return juce::Result::ok();
}

// The table is built on the first call and lives until the program ends, so pointers to its rows
// stay valid. Row order is also the order of the usage text.
const std::vector<Option>& options()
{
    using O = CommandLineOptions;
    using V = const juce::String&;
    static const std::vector<Option> table {
        { "--plugin", "PATH", "VST3 bundle to load (default: this build's)", [] (O& o, V v) { return setText (o.plugin, v); } },
        { "--in", "WAV", "input audio (default: a built-in hard kick loop)", [] (O& o, V v) { return setText (o.inFile, v); } },
        { "--out", "WAV", "where to write the rendered audio", [] (O& o, V v) { return setText (o.outFile, v); } },
        { "--float", "", "write 32-bit float instead of 24-bit PCM", [] (O& o, V) { o.floatOutput = true; return juce::Result::ok(); } },
        { "--bpm", "BPM", "host tempo (default 150)", [] (O& o, V v) { return number (v, 20.0, 999.0, o.render.transport.bpm); } },
        { "--sig", "N/D", "time signature (default 4/4)", [] (O& o, V v) { return timeSignature (v, o.render.transport); } },
        { "--stopped", "", "transport stopped, position still reported", [] (O& o, V) { return transportMode (o, TransportSettings::Mode::stopped); } },
        { "--no-playhead", "", "give the plug-in no play head at all", [] (O& o, V) { return transportMode (o, TransportSettings::Mode::noPlayHead); } },
        { "--start-ppq", "Q", "transport start in quarter notes (default 0)", [] (O& o, V v) { return number (v, 0.0, 1.0e7, o.render.transport.startPpq); } },
        { "--block", "N", "block size in samples (default 512)", [] (O& o, V v) { return wholeNumber (v, 1, 65536, o.render.blockSize); } },
        { "--rate", "HZ", "sample rate (default 48000, or the input's)",
          [] (O& o, V v) { o.rateGiven = true; return number (v, 8000.0, 768000.0, o.render.sampleRate); } },
        { "--channels", "1|2", "mono or stereo (default 2, or the input's)",
          [] (O& o, V v) { o.channelsGiven = true; return wholeNumber (v, 1, 2, o.render.channels); } },
        { "--bars", "N", "render length in bars (default 8)", [] (O& o, V v) { return length (o.bars, o.seconds, v); } },
        { "--seconds", "S", "render length in seconds", [] (O& o, V v) { return length (o.seconds, o.bars, v); } },
        { "--program", "INDEX|NAME", "program to choose", [] (O& o, V v) { return setText (o.program, v); } },
        { "--param", "ID=VALUE", "set a parameter to a plain value (repeatable)",
          [] (O& o, V v)
          {
              if (! v.containsChar ('='))
                  return juce::Result::fail ("--param takes ID=VALUE, not \"" + v + "\"");
              // Only the first "=" separates, so the value may contain more of them. Pairs are
              // kept in the order given, repeated ids included, and the value stays text because
              // its meaning depends on the parameter.
              o.parameters.emplace_back (v.upToFirstOccurrenceOf ("=", false, false), v.fromFirstOccurrenceOf ("=", false, false));
              return juce::Result::ok();
          } },
        { "--intensity", "A[:B]", "intensity 0..100, or a ramp from A to B", [] (O& o, V v) { return intensityRamp (v, o.render); } },
        { "--list-params", "", "print the plug-in's parameters", [] (O& o, V) { o.listParameters = true; return juce::Result::ok(); } },
        { "--list-programs", "", "print the plug-in's programs", [] (O& o, V) { o.listPrograms = true; return juce::Result::ok(); } },
        { "--load-state", "FILE", "restore a saved state before anything else", [] (O& o, V v) { return setText (o.loadState, v); } },
        { "--save-state", "FILE", "save the plug-in's state at the end", [] (O& o, V v) { return setText (o.saveState, v); } },
        { "--help", "", "show this text", [] (O& o, V) { o.help = true; return juce::Result::ok(); } },
    };
    return table;
}
} // namespace

// Accepts both "--bpm=150" and "--bpm 150". On failure the result keeps whatever the earlier
// arguments stored, so a caller should not treat it as complete.
juce::Result parseCommandLine (const juce::StringArray& arguments, CommandLineOptions& result)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Without a "=" this is the whole argument. The name must then match a row exactly,
        // including case and the leading dashes.
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const auto* option = [&]() -> const Option*
        {
            for (const auto& row : options())
                if (name == row.name)
                    return &row;
            return nullptr;
        }();

        if (option == nullptr)
            return juce::Result::fail ("unknown option \"" + argument + "\"");

        const bool takesValue = *option->valueName != 0;
        juce::String value;
        if (argument.containsChar ('='))
        {
            // Even an empty value is refused for a flag: "--float=" fails here.
            if (! takesValue)
                return juce::Result::fail (name + " takes no value");
            // For "--param=Mix=50" this leaves "Mix=50", which the option's own function splits
            // again.
            value = argument.fromFirstOccurrenceOf ("=", false, false);
        }
        else if (takesValue)
        {
            // Advancing i consumes the next argument, so the loop does not see it as an option. It
            // is taken as it stands, even with leading dashes: "--out --float" names an output
            // called "--float".
            if (++i >= arguments.size())
                return juce::Result::fail (name + " needs " + option->valueName);
            value = arguments[i];
        }

        // The helpers' messages do not say which option they concern, so the name is put in front
        // here.
        if (auto applied = option->apply (result, value); applied.failed())
            return juce::Result::fail (name + ": " + applied.getErrorMessage());
    }
    return juce::Result::ok();
}

juce::String usageText()
{
    juce::String text ("usage: korvath-host [options]\n"
                       "Renders audio through a VST3 plug-in with a simulated host transport.\n\n");
    for (const auto& row : options())
    {
        const auto left = juce::String (row.name) + (*row.valueName != 0 ? " " + juce::String (row.valueName) : juce::String());
        // Padding aligns the help column; a left part longer than 26 characters would push its
        // help text further right.
        text << "  " << left.paddedRight (' ', 26) << row.help << "\n";
    }
    return text;
}
