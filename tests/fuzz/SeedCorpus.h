#pragma once

// The folder a seed program writes its numbered seeds into.

#include <juce_core/juce_core.h>

#include <iostream>
#include <optional>

class SeedCorpus
{
public:
    // The folder from the one command-line argument, or none after a usage line.
    static std::optional<SeedCorpus> fromArguments (int argc, char** argv, const char* program)
    {
        if (argc != 2)
        {
            std::cerr << "usage: " << program << " FOLDER\n";
            return std::nullopt;
        }
        return SeedCorpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    }

    void write (const juce::MemoryBlock& seed)
    {
        folder.getChildFile ("seed" + juce::String (written++)).replaceWithData (seed.getData(), seed.getSize());
    }

    int report() const
    {
        std::cout << "wrote " << written << " seeds to " << folder.getFullPathName() << "\n";
        return 0;
    }

private:
    explicit SeedCorpus (juce::File f) : folder (std::move (f)) { folder.createDirectory(); }

    juce::File folder;
    int written = 0;
};
