#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

// A fresh folder under the system's temporary folder, deleted with everything
// in it when the test ends. The process id and a random part keep test
// processes that run side by side out of each other's folders.
struct TempFolder
{
    TempFolder()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("korvath-" + juce::String ((int) ::getpid()) + "-"
                                   + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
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
