#include "support/StateOracle.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A saved session with settings everywhere a block carries them, and a
// multi-byte path so that corruption also meets UTF-8 sequences.
juce::MemoryBlock richBlock()
{
    GrimvaneProcessor p;
    p.loadPreset (5);
    setPlainValue (p, "intensity", 37.0f);
    setPlainValue (p, "pitchShift", -7.0f);
    setPlainValue (p, "limiter", 0.0f);
    p.buildTargetBarMask.store (5);
    p.buildCustomPattern.store (true);
    p.buildBeatSteps[1][3].store (2);
    p.userSamplePaths[2] = juce::String::fromUTF8 ("/missing/lane 3 \xc2\xb7 \xe2\x82\xac.wav");
    return saveState (p);
}

using Corruption = std::function<juce::MemoryBlock (const juce::MemoryBlock&, size_t)>;

juce::MemoryBlock withByte (const juce::MemoryBlock& block, size_t at, juce::uint8 value)
{
    auto copy = block;
    static_cast<juce::uint8*> (copy.getData())[at] = value;
    return copy;
}

struct CorruptionKind
{
    const char* what;
    size_t step;
    Corruption corrupt;
};

// Every corrupted copy of a saved block either changes nothing or loads a
// state that survives save and reload unchanged.
TEST (StateCorruption, EveryCorruptedBlockIsRefusedWholeOrRoundTrips)
{
    const auto block = richBlock();
    const CorruptionKind kinds[] = {
        { "bit flip", 7, [] (const auto& b, size_t at) { return withByte (b, at, (juce::uint8) (b[at] ^ (1 << (at % 8)))); } },
        { "zero byte", 61, [] (const auto& b, size_t at) { return withByte (b, at, 0); } },
        { "markup byte", 29, [] (const auto& b, size_t at) { return withByte (b, at, (juce::uint8) "<>\"&='/"[at % 7]); } },
        { "lead byte", 43, [] (const auto& b, size_t at) { return withByte (b, at, (juce::uint8) (0xc0 + at % 64)); } },
        { "repeated run", 53, [] (const auto& b, size_t at)
          {
              juce::MemoryBlock copy (b);
              const auto length = std::min ((size_t) 40, b.getSize() - at);
              copy.insert (static_cast<const char*> (b.getData()) + at, length, at);
              // The length word still names the old text, so grow it too.
              const auto word = juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + 4) + (juce::uint32) length;
              for (int i = 0; i < 4; ++i)
                  static_cast<juce::uint8*> (copy.getData())[4 + i] = (juce::uint8) (word >> (8 * i));
              return copy;
          } },
    };

    GrimvaneProcessor loaded, reloaded;
    int accepted = 0, refused = 0;
    for (const auto& kind : kinds)
        for (size_t at = 0; at < block.getSize(); at += kind.step)
        {
            const auto corrupted = kind.corrupt (block, at);
            const auto broken = brokenStatePromise (loaded, reloaded, corrupted.getData(), (int) corrupted.getSize());
            EXPECT_EQ (broken, "") << kind.what << " at byte " << at;
            ++(loaded.pendingEngineReset.load() ? accepted : refused);
        }
    EXPECT_GT (accepted, 50);
    EXPECT_GT (refused, 50);
}
} // namespace
