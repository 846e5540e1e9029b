#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

// A fresh folder under the system's temporary folder, deleted with everything
// in it when the test ends.
struct TempFolder
{
    TempFolder() : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvath", "", false))
    {
        root.createDirectory();
    }
    ~TempFolder() { root.deleteRecursively (false); }

    // A file below the folder with some bytes in it; parent folders are made.
    juce::File file (const juce::String& relativePath, const juce::String& content = "x") const
    {
        const auto f = root.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (content);
        return f;
    }

    juce::File folder (const juce::String& relativePath) const
    {
        const auto f = root.getChildFile (relativePath);
        f.createDirectory();
        return f;
    }

    // A named pipe: File::existsAsFile calls it a file, and opening it blocks.
    juce::File fifo (const juce::String& relativePath) const
    {
        const auto f = root.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        ::mkfifo (f.getFullPathName().toRawUTF8(), 0600);
        return f;
    }

    juce::File root;
};
