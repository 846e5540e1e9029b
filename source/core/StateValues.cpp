/*
 * Reads saved properties leniently: malformed text gives 0 or false and oversized integers
 * saturate. The root forms fall back to the caller's default only when the key is absent, so a
 * present but empty property reads as 0 or false.
 */
#include "core/StateValues.h"

#include <cmath>
#include <limits>

int savedInteger (const juce::var& value)
{
    const auto text = value.toString();
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    // One above the int maximum, so that -2147483648 fits. Limiting after each digit keeps the
    // 64-bit sum from overflowing: 99999999999 stops at 2147483648 and is returned as 2147483647.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 magnitude = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = std::min (magnitude * 10 + (c - '0'), limit);

    const auto signedValue = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), signedValue);
}

bool savedFlag (const juce::var& value)
{
    const auto text = value.toString().trim();
    return savedInteger (value) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}

double savedNumber (const juce::var& value)
{
    const auto number = (double) value;
    return std::isnan (number) ? 0.0 : number;
}

int savedInteger (const juce::ValueTree& root, const juce::Identifier& key, int absent)
{
    return root.hasProperty (key) ? savedInteger (root[key]) : absent;
}

bool savedFlag (const juce::ValueTree& root, const juce::Identifier& key, bool absent)
{
    return root.hasProperty (key) ? savedFlag (root[key]) : absent;
}
