// Writes the fixed program renders that the reference test compares with:
//   korvath-reference-renders DIRECTORY
#include "support/FillReferenceRenders.h"
#include "support/ReferenceRenders.h"

#include <cstdio>

// Returns 2 for a wrong argument count, 1 as soon as the directory or a file cannot be written,
// and 0 once every render is stored. A failure midway keeps the files written so far, so the
// directory can then hold new renders beside old ones.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }

    const juce::File directory = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // A directory that already exists counts as success, so a second run replaces the renders in
    // place.
    if (! directory.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", directory.getFullPathName().toRawUTF8());
        return 1;
    }

    int written = 0;
    // Stores bare 32-bit floats in the machine's own byte order, with no header for rate or
    // length.
    auto write = [&] (const std::string& name, const std::vector<float>& samples)
    {
        const auto file = directory.getChildFile (name);
        if (! file.replaceWithData (samples.data(), samples.size() * sizeof (float)))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return false;
        }
        ++written;
        return true;
    };

    // The three sets share one directory, so file names must differ between sets too: a repeated
    // name would replace the earlier render and still be counted.
    for (int program = 0; program < references::programCount; ++program)
        for (const auto& c : references::renderCases)
            if (! write (references::fileName (program, c), references::render (program, c)))
                return 1;
    for (int preset = 0; preset < fill_references::presetCount; ++preset)
        for (const int voices : fill_references::voiceCounts)
            for (const bool duck : { false, true })
                if (! write (fill_references::fileName (preset, voices, duck), fill_references::render (preset, voices, duck)))
                    return 1;
    for (int pattern = 0; pattern < stutterPresetCount; ++pattern)
        for (const int pressure : references::cutPressures)
            if (! write (references::cutFileName (pattern, pressure), references::renderCut (pattern, pressure)))
                return 1;
    std::printf ("wrote %d renders to %s\n", written, directory.getFullPathName().toRawUTF8());
    return 0;
}
