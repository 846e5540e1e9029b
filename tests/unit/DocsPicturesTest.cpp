/*
 * Checks that the pictures the README shows are listed in a table and still look like the renders
 * they came from. Both tests read that table through one parser: the first compares its picture
 * names with those found in the README text, the second loads each pair of images and counts the
 * pixels that differ. Neither test writes a file, so a stale picture fails until it is refreshed.
 */
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

// The README's pictures are copies of renders the editor tests write into the
// build folder (docs/pictures.txt pairs them). Under ctest this runs after
// those tests; run alone, it compares with whatever they last wrote.

namespace
{
const juce::File docs = juce::File (KORVATH_SOURCE_DIR).getChildFile ("docs");
const juce::String refresh = "scripts/update-docs-pictures.sh";

// Each picture in docs/ and the render it is copied from.
std::map<juce::String, juce::String> picturesAndRenders()
{
    std::map<juce::String, juce::String> pairs;
    juce::StringArray lines;
    lines.addLines (docs.getChildFile ("pictures.txt").loadFileAsString());
    for (const auto& line : lines)
    {
        if (line.trim().isEmpty() || line.startsWith ("#"))
            continue;
        // Runs of spaces used to align the columns give empty tokens, which are dropped before the
        // count.
        auto words = juce::StringArray::fromTokens (line, true);
        words.removeEmptyStrings();
        // A malformed line fails the calling test but the remaining lines are still read.
        EXPECT_EQ (words.size(), 2) << line;
        if (words.size() == 2)
            pairs[words[0]] = words[1];
    }
    return pairs;
}

// Antialiasing may move a channel by a few steps on a few edge pixels.
int pixelsThatDiffer (const juce::Image& a, const juce::Image& b)
{
    // Walks a's bounds only, so both images must have the same size.
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int far = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                        std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            // The worst channel decides: red 100 against 124 is tolerated, 100 against 125 counts.
            count += far > 24 ? 1 : 0;
        }
    return count;
}

TEST (DocsPictures, TheTableListsExactlyThePicturesTheReadmeNames)
{
    const auto readme = juce::File (KORVATH_SOURCE_DIR).getChildFile ("README.md").loadFileAsString();
    std::set<juce::String> named, listed;
    for (int at = readme.indexOf ("docs/"); at >= 0; at = readme.indexOf (at + 1, "docs/"))
    {
        // A sentence's full stop is trimmed, so "docs/a.png." gives "a.png".
        const auto name = readme.substring (at + 5).initialSectionContainingOnly (
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-").trimCharactersAtEnd (".");
        if (name.endsWith (".png"))
            named.insert (name);
    }
    for (const auto& [name, render] : picturesAndRenders())
        listed.insert (name);
    EXPECT_EQ (named, listed) << "README.md and docs/pictures.txt";
}

TEST (DocsPictures, MatchTheRendersTheyAreCopiedFrom)
{
    const auto pairs = picturesAndRenders();
    // A missing or empty table would otherwise pass with nothing compared.
    ASSERT_FALSE (pairs.empty());
    for (const auto& [picture, render] : pairs)
    {
        const auto pictureFile = docs.getChildFile (picture);
        const auto renderFile = juce::File (KORVATH_TEST_OUTPUT_DIR).getChildFile (render);
        const auto saved = juce::ImageFileFormat::loadFrom (pictureFile);
        const auto fresh = juce::ImageFileFormat::loadFrom (renderFile);
        ASSERT_TRUE (saved.isValid()) << pictureFile.getFullPathName();
        ASSERT_TRUE (fresh.isValid()) << renderFile.getFullPathName() << ": the editor tests write it";

        const bool sameSize = saved.getBounds() == fresh.getBounds();
        // At another size every saved pixel counts as different.
        const int differing = sameSize ? pixelsThatDiffer (saved, fresh) : saved.getWidth() * saved.getHeight();
        // One pixel in 10000 may differ: 80 for 1000 x 800, none below 10000 pixels.
        EXPECT_LE (differing, fresh.getWidth() * fresh.getHeight() / 10000)
            << "docs/" << picture << " differs from " << renderFile.getFullPathName() << " in " << differing
            << " pixels; refresh it with " << refresh;
    }
}
} // namespace
