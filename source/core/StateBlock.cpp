#include "core/StateBlock.h"

#include <algorithm>
#include <cstring>

namespace
{
// How deep the text's elements nest, read with the same lexical rules as the
// XML parser: comments, CDATA, processing instructions and a document type
// are skipped, quoted attribute values are not markup, and "<x/>" opens
// nothing.
int nestingDepth (const char* text, size_t length)
{
    const auto startsWith = [&] (size_t at, const char* token)
    {
        const auto n = std::strlen (token);
        return at + n <= length && std::memcmp (text + at, token, n) == 0;
    };
    const auto skipPast = [&] (size_t from, const char* token)
    {
        const auto n = std::strlen (token);
        for (auto at = from; at + n <= length; ++at)
            if (std::memcmp (text + at, token, n) == 0)
                return at + n;
        return length;
    };

    int depth = 0;
    int deepest = 0;
    size_t i = 0;
    while (i < length)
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
            for (int level = 0; i < length; ++i)
                if (text[i] == '<')
                    ++level;
                else if (text[i] == '>' && --level == 0)
                    break;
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
            if (j >= length || text[j - 1] != '/')
                deepest = std::max (deepest, ++depth);
            i = j + 1;
        }
    }
    return deepest;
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
    if (length == 0 || nestingDepth (text, length) > maxStateNesting)
        return {};

    auto document = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length)));
    if (document == nullptr || document->getTagName().compareIgnoreCase (stateType) != 0)
        return {};
    return document;
}
