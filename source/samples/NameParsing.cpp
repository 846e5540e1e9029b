/*
 * Reads a musical key and a tempo out of sample names. Both parsers upper-case the name and split
 * it into tokens, then judge each token with its neighbours, as a bare letter or number often
 * means something only beside another word. The decoder uses the root for every family and the
 * tempo for build fills alone.
 */
#include "core/PluginProcessor.h"

#include <array>

namespace
{
// The offsets wrap within the octave: B sharp is 11 - 11 = 0 and C flat is 0 + 11 = 11.
struct NoteLetter
{
    int natural;
    int sharpOffset;
    int flatOffset;
};

// Indexed by letter - 'A'; every natural + offset stays within 0..11.
constexpr std::array<NoteLetter, 7> noteLetters { {
    { 9, 1, -1 },   // A
    { 11, -11, -1 }, // B
    { 0, 1, 11 },   // C
    { 2, 1, -1 },   // D
    { 4, 1, -1 },   // E
    { 5, 1, -1 },   // F
    { 7, 1, -1 },   // G
} };

constexpr std::array<const char*, 8> keyContextWords { "KICK", "STAB", "SCREECH", "ROAR", "RAGE", "RAVE", "RISER", "SYNTH" };
constexpr std::array<const char*, 5> modeSuffixes { "M", "MIN", "MINOR", "MAJ", "MAJOR" };

constexpr juce::juce_wchar musicSharpSign = 0x266F;
constexpr juce::juce_wchar musicFlatSign = 0x266D;

bool hasKeyContextWord (const juce::String& token)
{
    for (const auto* word : keyContextWords)
        if (token.contains (word))
            return true;
    return false;
}

// Splits at the given break characters, trims each token and drops empty ones.
juce::StringArray nameTokens (juce::String text, const char* separators, const char* breaks)
{
    // Separators become spaces, so the break characters must include a space for them to split
    // anything.
    for (auto* s = separators; *s != 0; ++s)
        text = text.replaceCharacter ((juce::juce_wchar) *s, ' ');
    auto tokens = juce::StringArray::fromTokens (text, breaks, "");
    tokens.trim();
    tokens.removeEmptyStrings();
    return tokens;
}

bool isModeSuffix (const juce::String& rest)
{
    for (const auto* suffix : modeSuffixes)
        if (rest == suffix)
            return true;
    return false;
}

// Looks up to three tokens to either side, so in STAB IN THE C the letter still finds STAB.
bool hasContextNeighbour (const juce::StringArray& tokens, int k)
{
    for (int distance = 1; distance <= 3; ++distance)
        for (const int neighbour : { k - distance, k + distance })
            if (neighbour >= 0 && neighbour < tokens.size() && hasKeyContextWord (tokens[neighbour]))
                return true;
    return false;
}

// The pitch class a token names as a key, or -1.
int keyOfToken (const juce::StringArray& tokens, int k)
{
    const auto& token = tokens[k];
    if (token.contains ("BPM") || token.contains ("BAR") || token == "DRY" || token == "WET" || token == "FULL")
        return -1;

    // Tokens are never empty here because nameTokens drops empty ones.
    const auto letter = token[0];
    if (letter < 'A' || letter > 'G')
        return -1;

    const auto& row = noteLetters[(size_t) (letter - 'A')];
    int pc = row.natural;
    int pos = 1;
    bool explicitKey = false;
    if (token.length() >= 2)
    {
        if (token[1] == '#')
        {
            pc += row.sharpOffset;
            pos = 2;
            explicitKey = true;
        }
        else if (token[1] == 'B')
        {
            pc += row.flatOffset;
            pos = 2;
            explicitKey = true;
        }
    }
    // Skips an octave number such as the 2 in F2. The loop ends at the string's terminator.
    while (token[pos] >= '0' && token[pos] <= '9')
    {
        ++pos;
        explicitKey = true;
    }

    const auto rest = token.substring (pos);
    if (rest.isNotEmpty())
    {
        // What remains must be a mode suffix in full, which rejects words such as BASS. For F#MIN
        // the result is 5 + 1 = 6; the mode itself is not returned.
        if (! isModeSuffix (rest))
            return -1;
        explicitKey = true;
    }

    // A bare letter may be an ordinary word, such as the article A, so it needs a context word
    // nearby or the last place in the name.
    const bool lastSingleLetter = token.length() == 1 && k == tokens.size() - 1;
    return explicitKey || hasContextNeighbour (tokens, k) || lastSingleLetter ? pc : -1;
}

// Accepts digits with at most one period, so a sign or letter gives 0, which means no tempo.
double parseBpmNumber (const juce::String& token)
{
    const auto text = token.trim();
    if (text.isEmpty())
        return 0.0;

    int digits = 0;
    int periods = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++periods;
        else
            return 0.0;
    }
    if (digits == 0 || periods > 1)
        return 0.0;

    const double value = text.getDoubleValue();
    // The range keeps out counts and years: 174.5 passes, while 8 and 2024 give 0.
    return std::isfinite (value) && value >= 40.0 && value <= 400.0 ? value : 0.0;
}

// The tempo that the marker at token j points to, or 0.
double markedTempo (const juce::StringArray& tokens, int j)
{
    const auto& token = tokens[j];
    if (token == "BPM")
    {
        // The number before BPM wins over the one after it: 150 BPM 170 gives 150.
        if (const auto before = j > 0 ? parseBpmNumber (tokens[j - 1]) : 0.0; before > 0.0)
            return before;
        return j + 1 < tokens.size() ? parseBpmNumber (tokens[j + 1]) : 0.0;
    }
    if (token.startsWith ("BPM"))
        if (const auto value = parseBpmNumber (token.substring (3)); value > 0.0)
            return value;
    // A lone BPM has returned above, so here a number may be attached, as in 174BPM.
    if (token.endsWith ("BPM") && token.length() >= 4)
        if (const auto value = parseBpmNumber (token.dropLastCharacters (3)); value > 0.0)
            return value;
    if (token == "LOOP")
        return j + 1 < tokens.size() ? parseBpmNumber (tokens[j + 1]) : 0.0;
    if (token.startsWith ("LOOP"))
        return parseBpmNumber (token.substring (4));
    return 0.0;
}
} // namespace

int32_t GrimvaneProcessor::parseRootPitchClass (const juce::String& name)
{
    // Music signs become the ASCII spellings that keyOfToken reads, so an E with a flat sign turns
    // into EB and gives 3.
    const auto upper = name.toUpperCase().replace (juce::String::charToString (musicSharpSign), "#")
                           .replace (juce::String::charToString (musicFlatSign), "B");
    if (upper.contains ("ATONAL"))
        return -1;

    const auto tokens = nameTokens (upper, "_-.()[]{}", " ");
    int32_t result = -1;
    for (int k = 0; k < tokens.size(); ++k)
    {
        const int pc = keyOfToken (tokens, k);
        if (pc < 0)
            continue;
        // Repeats of one pitch class are fine, so C# and DB together give 1, but C# and G make the
        // name ambiguous.
        if (result >= 0 && result != pc)
            return -1; // two different keys
        result = pc;
    }
    return result;
}

double GrimvaneProcessor::parseSourceBpm (const juce::String& name)
{
    // The period is no separator here, so a decimal tempo stays one token.
    const auto tokens = nameTokens (name.toUpperCase(), "_-()[]{}", " \t");
    // The first marked tempo in name order wins, ahead of any plain number.
    for (int j = 0; j < tokens.size(); ++j)
        if (const auto tempo = markedTempo (tokens, j); tempo > 0.0)
            return tempo;

    // Without a marker the last number in range is taken: FILL 90 TAKE 150 gives 150, and a name
    // with none gives 0.
    double last = 0.0;
    for (const auto& token : tokens)
        if (const auto value = parseBpmNumber (token); value > 0.0)
            last = value;
    return last;
}
