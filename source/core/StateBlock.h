#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The framing of a saved-state block: the magic "VC2!", a little-endian
// length word, the XML text and a zero byte.

inline constexpr juce::uint32 stateBlockMagic = 0x21324356;

// Deeper nesting than this is refused before parsing: the XML parser, the
// value tree and their destructors recurse once per level, and a block of a
// few megabytes of nested tags would otherwise overflow the stack.
inline constexpr int maxStateNesting = 64;

// The block's document element, or null when the block is too short, has
// another magic, a length word of 0 or less, text that is not UTF-8 or not
// XML, is cut off before its document element closes or nests too deep, or
// has a document element whose tag is not stateType (ignoring case). Of a
// repeated attribute, and of root children that repeat an "id", only the
// first copy is kept.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes, const juce::String& stateType);
