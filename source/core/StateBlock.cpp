#include "core/StateBlock.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace
{
struct MarkupScan
{
    int deepest = 0;
    bool complete = false;
};

// How deep the text's elements nest and whether every element that opens is
// closed again, read with the same lexical rules as the XML parser: comments,
// CDATA, processing instructions and a document type are skipped, quoted
// attribute values are not markup, and "<x/>" opens nothing. The parser
// itself accepts a text that ends inside the document element's start tag,
// which is what a cut-off block looks like.
MarkupScan scanMarkup (const char* text, size_t length)
{
    const auto startsWith = [&] (size_t at, const char* token)
    {
        const auto n = std::strlen (token);
        return at + n <= length && std::memcmp (text + at, token, n) == 0;
    };
    bool cutOff = false;
    const auto skipPast = [&] (size_t from, const char* token)
    {
        const auto n = std::strlen (token);
        for (auto at = from; at + n <= length; ++at)
            if (std::memcmp (text + at, token, n) == 0)
                return at + n;
        cutOff = true;
        return length;
    };

    MarkupScan scan;
    int depth = 0;
    bool sawElement = false;
    size_t i = 0;
    while (i < length && ! cutOff)
    {
        if (text[i] != '<')
            ++i;
        else if (startsWith (i, "<!--"))
            i = skipPast (i + 4, "-->");
        else if (startsWith (i, "<![CDATA["))
            i = skipPast (i + 9, "]]>");
        else if (startsWith (i, "<?"))
            i = skipPast (i + 2, "?>");
        else if (startsWith (i, "</"))
        {
            depth = std::max (depth - 1, 0);
            i = skipPast (i + 2, ">");
        }
        else if (startsWith (i, "<!"))
        {
            int level = 0;
            for (; i < length; ++i)
                if (text[i] == '<')
                    ++level;
                else if (text[i] == '>' && --level == 0)
                    break;
            cutOff = i >= length;
            ++i;
        }
        else
        {
            char quote = 0;
            auto j = i + 1;
            for (; j < length; ++j)
            {
                const char c = text[j];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            cutOff = j >= length;
            sawElement = true;
            if (! cutOff && text[j - 1] != '/')
                scan.deepest = std::max (scan.deepest, ++depth);
            i = j + 1;
        }
    }
    scan.complete = sawElement && depth == 0 && ! cutOff;
    return scan;
}

// Well-formed UTF-8 as the standard defines it: JUCE's own check lets overlong
// forms pass (C0 AD for a hyphen), which its parser then decodes differently
// on each save and load.
bool isWellFormedUtf8 (const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < length;)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned lowest = 0x80, highest = 0xbf; // allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            lowest = lead == 0xe0 ? 0xa0 : 0x80;
            highest = lead == 0xed ? 0x9f : 0xbf; // ED A0..BF would be the surrogates U+D800..DFFF
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            lowest = lead == 0xf0 ? 0x90 : 0x80;
            highest = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (length - i <= extra || bytes[i + 1] < lowest || bytes[i + 1] > highest)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// The reader takes the first copy of a repeated attribute, the value tree the
// last; the parameter tree binds the last child of an id, the reader the
// first. Keeping only the first copy of each makes load, save and reload agree.
void keepFirstAttributes (juce::XmlElement& element)
{
    const int count = element.getNumAttributes();
    std::set<juce::String> names;
    std::vector<std::pair<juce::String, juce::String>> firsts;
    for (int i = 0; i < count; ++i)
        if (names.insert (element.getAttributeName (i)).second)
            firsts.emplace_back (element.getAttributeName (i), element.getAttributeValue (i));
    if ((int) firsts.size() == count)
        return;

    element.removeAllAttributes();
    for (const auto& [name, value] : firsts)
        element.setAttribute (name, value);
}

void keepFirstKeys (juce::XmlElement& root)
{
    keepFirstAttributes (root);

    std::set<juce::String> ids;
    for (auto* child = root.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        keepFirstAttributes (*child);
        if (child->hasAttribute ("id") && ! ids.insert (child->getStringAttribute ("id")).second)
            root.removeChildElement (child, true);
        child = next;
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes, const juce::String& stateType)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlockMagic)
        return {};

    const auto lengthWord = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (lengthWord <= 0)
        return {};

    const auto* text = bytes + 8;
    const auto available = (size_t) std::min (lengthWord, sizeInBytes - 8);
    const auto length = (size_t) (std::find (text, text + available, '\0') - text);
    // The XML parser steps over malformed UTF-8 sequences without looking at
    // the bytes it skips, which can carry it past the end of the text.
    if (! isWellFormedUtf8 (text, length))
        return {};

    const auto scan = scanMarkup (text, length);
    if (! scan.complete || scan.deepest > maxStateNesting)
        return {};

    auto document = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length)));
    if (document == nullptr || document->getTagName().compareIgnoreCase (stateType) != 0)
        return {};
    keepFirstKeys (*document);
    return document;
}
