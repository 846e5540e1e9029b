/*
 * Builds saved-state blocks by hand and copies out a processor's state, so that tests can feed the
 * reader exact bytes and see what a load changed. The text helpers nest: paramXml gives children
 * for stateXml, whose document makeStateBlock wraps into the bytes that loadState passes on.
 * saveState goes the other way, through the processor's own writer. snapshot reads fields straight
 * out of the processor; two snapshots, taken before and after a load, are compared with ==.
 */
#pragma once

#include "core/PluginProcessor.h"
#include "core/StateFormat.h"
#include "support/ParameterValues.h"

#include <map>
#include <string>

// Hand-made saved-state blocks and a snapshot of everything a load may change.

// The block around an XML text: magic, length word, text, zero byte.
inline juce::MemoryBlock makeStateBlock (const std::string& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // The length counts the text alone, not the zero byte after it: a 10-character text gives 4 +
    // 4 + 10 + 1 = 19 bytes in all.
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return block;
}

// A document with the given root attributes and children, in that order.
inline std::string stateXml (const std::string& attributes, const std::string& children = {},
                             const std::string& tag = "ValtorenState")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + ">" + children + "</" + tag + ">";
}

// Both strings go in unescaped, so a test can also pass a value that is no number or that breaks
// the XML; a quote or ampersand meant to survive must come already escaped.
inline std::string paramXml (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

inline void loadState (GrimvaneProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock saveState (GrimvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline float rawValue (GrimvaneProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Everything a state load may touch, for before/after comparisons.
struct ProcessorSnapshot
{
    // Keyed by parameter ID: the host's normalised value here, the engines' own value in
    // rawValues, so a load that moved just one of the two still shows.
    std::map<juce::String, float> parameters;
    std::map<juce::String, float> rawValues;
    int program = 0;
    bool resetPending = false;
    bool legacyParameterMode = false;
    bool legacySampleBuildMode = false;
    int targetBar = 0, targetBarMask = 0, gridDivision = 0, sourceKind = 0, duration = 0, userSourceRoot = 0;
    bool blendMode = false, customPattern = false;
    int patternRevision = 0, choicesRevision = 0;
    FillPatternValues steps {};
    std::array<juce::String, 9> choices;
    std::array<juce::String, 4> userPaths;
    juce::String libraryRoot, libraryStatus;

    // Memberwise and exact, floats included: a new field joins the comparison by itself, and a NaN
    // in a float makes a snapshot differ even from its own copy.
    bool operator== (const ProcessorSnapshot&) const = default;
};

inline ProcessorSnapshot snapshot (GrimvaneProcessor& p)
{
    ProcessorSnapshot s;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            s.parameters[ranged->paramID] = ranged->getValue();
            s.rawValues[ranged->paramID] = rawValue (p, ranged->paramID);
        }
    s.program = p.currentProgram.load();
    s.resetPending = p.pendingEngineReset.load();
    s.legacyParameterMode = p.legacyParameterMode.load();
    s.legacySampleBuildMode = p.legacySampleBuildMode.load();
    s.targetBar = p.buildTargetBar.load();
    s.targetBarMask = p.buildTargetBarMask.load();
    s.gridDivision = p.buildGridDivision.load();
    s.sourceKind = p.buildSourceKind.load();
    s.duration = p.buildDuration.load();
    s.userSourceRoot = p.buildUserSourceRoot.load();
    s.blendMode = p.buildBlendMode.load();
    s.customPattern = p.buildCustomPattern.load();
    s.patternRevision = p.patternRevision.load();
    s.choicesRevision = p.sampleChoicesRevision.load();
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 16; ++c)
            s.steps[r][c] = p.buildBeatSteps[r][c].load();
    s.choices = p.buildSampleChoices;
    s.userPaths = p.userSamplePaths;
    s.libraryRoot = p.sampleLibraryRoot;
    s.libraryStatus = p.libraryStatusText;
    return s;
}
