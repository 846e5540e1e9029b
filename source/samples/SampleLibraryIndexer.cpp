/*
 * Scans a sample folder on a worker thread and publishes the result to the processor. Starting a
 * scan first cancels and joins the previous worker, so two walks started here do not overlap. The
 * worker walks without the lock and takes sampleChoiceMutex just to swap in the list and status
 * text; sampleChoicesRevision goes up after the lock is released.
 */
#include "core/PluginProcessor.h"

#include "samples/SampleLibraryScan.h"

void GrimvaneProcessor::stopBuildSampleLibraryScan()
{
    libraryScanCancel.store (true);
    // join() throws on a thread that was not started or is already joined, and assigning over a
    // joinable std::thread ends the process.
    if (libraryScanThread.joinable())
        libraryScanThread.join();
    libraryScanRunning.store (false);
}

void GrimvaneProcessor::startBuildSampleLibraryScan (const juce::File& folder)
{
    stopBuildSampleLibraryScan();

    if (! folder.isDirectory())
    {
        {
            const std::scoped_lock lock (sampleChoiceMutex);
            libraryStatusText = "FOLDER NOT FOUND";
        }
        ++sampleChoicesRevision;
        return;
    }

    libraryScanCancel.store (false);
    libraryScanRunning.store (true);
    {
        const std::scoped_lock lock (sampleChoiceMutex);
        sampleLibraryRoot = folder.getFullPathName();
        libraryStatusText = "INDEXING " + folder.getFileName().toUpperCase();
    }
    ++sampleChoicesRevision;
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));

    libraryScanThread = std::thread ([this, folder] { scanBuildSampleLibrary (folder); });
}

void GrimvaneProcessor::scanBuildSampleLibrary (const juce::File& root)
{
    auto entries = collectLibrarySamples (root, libraryScanCancel, libraryScanFileHook);
    bool published = false;
    // Empty means cancelled; a folder without matches still publishes, as 0 samples.
    if (entries)
    {
        const std::scoped_lock lock (sampleChoiceMutex);
        // A state loaded meanwhile chose another folder: that choice stands.
        if (sampleLibraryRoot == root.getFullPathName())
        {
            libraryStatusText = "READY / " + juce::String ((int) entries->size()) + " HARD-DANCE SAMPLES";
            librarySamples = std::move (*entries);
            published = true;
        }
    }
    libraryScanRunning.store (false);
    if (published)
        ++sampleChoicesRevision;
}
