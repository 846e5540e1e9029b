#include "core/StateBlock.h"

#include <algorithm>
#include <cstring>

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
    if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return {};

    const auto scan = scanMarkup (text, length);
    if (! scan.complete || scan.deepest > maxStateNesting)
        return {};

    auto document = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length)));
    if (document == nullptr || document->getTagName().compareIgnoreCase (stateType) != 0)
        return {};
    return document;
}
