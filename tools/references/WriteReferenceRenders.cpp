// Writes the fixed program renders that the reference test compares with:
//   korvath-reference-renders DIRECTORY
#include "support/ReferenceRenders.h"

#include <cstdio>

// Renders each program with each case and stores the result in its own file. The first failure
// ends the run, leaving the files already written.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }

    const juce::File directory = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // An existing directory counts as success, so a second run overwrites its files.
    if (! directory.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", directory.getFullPathName().toRawUTF8());
        return 1;
    }

    for (int program = 0; program < references::programCount; ++program)
        for (const auto& c : references::renderCases)
        {
            const auto samples = references::render (program, c);
            const auto file = directory.getChildFile (references::fileName (program, c));
            // The file holds the bare floats in this machine's byte order, with no header, so a
            // reader must know the format beforehand.
            if (! file.replaceWithData (samples.data(), samples.size() * sizeof (float)))
            {
                std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
        }
    std::printf ("wrote %d renders to %s\n", references::programCount * (int) references::renderCases.size(),
                 directory.getFullPathName().toRawUTF8());
    return 0;
}
