/*
 * Checks text against a strict character set, then converts it whole or returns an empty optional.
 */
#include "PlainNumber.h"

#include <charconv>
#include <cmath>

std::optional<double> parsePlainNumber (const juce::String& text)
{
    if (! text.containsOnly ("0123456789.-+eE") || ! text.containsAnyOf ("0123456789"))
        return std::nullopt;

    // from_chars takes no leading plus sign; a second sign must still fail.
    auto utf8 = text.toStdString();
    // The digit check above guarantees that utf8 is not empty here, nor after the plus is erased.
    if (utf8.front() == '+')
    {
        utf8.erase (0, 1);
        if (utf8.front() == '-' || utf8.front() == '+')
            return std::nullopt;
    }

    double value = 0.0;
    const auto* end = utf8.data() + utf8.size();
    const auto [stop, error] = std::from_chars (utf8.data(), end, value);
    // "1e" stops before its end, and "1e999" is out of range.
    if (error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> parseIndex (const juce::String& text, int count)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    juce::int64 index = 0;
    for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
    {
        // The test after each digit keeps index below count, so long text cannot overflow.
        index = index * 10 + (*c - '0');
        if (index >= count)
            return std::nullopt;
    }
    return (int) index;
}
