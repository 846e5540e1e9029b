/*
 * Walks a folder tree, puts each audio file into a family by its path and name alone, and returns
 * a ranked, capped list. LibraryWalk does the recursion and drops unwanted and duplicate files,
 * entryFor builds and scores an entry, and collectLibrarySamples sorts before it caps, so the cap
 * drops the lowest ranked. Matching is done on lower-case text with forward slashes, so the words
 * in the tables must be written that way.
 */
#include "samples/SampleLibraryScan.h"

#include "core/PluginProcessor.h"
#include "samples/BuildSampleChoices.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>

#include <sys/stat.h>
#if JUCE_LINUX
 #include <linux/magic.h>
 #include <sys/vfs.h>
#endif

namespace
{
using Words = std::initializer_list<const char*>;

// Searched in the full path, so one matching folder name raises every file below it.
const Words genreWords { "hard techno", "hardtechno", "hard-techno", "hard dance", "harddance", "hardcore", "gabber",
                         "gabba", "uptempo", "rawstyle", "industrial", "rave", "schranz" };
const Words vocalFolderWords { "/vocal/", "/vocals/", "/vocal one", "/vocal_" };
// The leading slash ties a word to the start of a folder or file name: "/kick " fits "/kick
// drums/" and "/kick 01.wav" but not "/sidekick 01.wav".
const Words kickFolderWords { "/kick/", "/kicks/", "/kick ", "/kicks ", "/kick-", "/kicks-", "/kick_", "/kicks_" };
const Words buildFolderWords { "/build up/", "/build ups/", "/buildup/", "/buildups/", "/builds_and_fills/",
                               "/builds & fills/", "/predrop fill", "/drum fill" };
const Words kickNameWords { "kick", "kik" };
const Words hardKickWords { "gabber", "gabba", "hardcore kick", "uptempo kick" };
const Words scratchWords { "scratch", "scrape", "backspin", "spinback", "turntable", "tapestop", "tape stop" };
const Words vocalWords { "vocal", "vox", "voice", "chant", "shout", "spoken", "phrase" };
const Words stabWords { "stab", "chord hit", "synth hit" };
const Words roarWords { "roar", "growl", "screech" };
const Words buildWords { "build up", "buildup", "build-up", "predrop", "pre drop", "pre-drop", "fill", "turnaround",
                         "drum break", "kick roll", "snare roll" };
const Words fxWords { "impact", "slam", "boom", "riser", "uplifter", "downlifter", "downer", "sweep", "noise", "hiss",
                      "static", "whoosh", "siren", "laser", "exhaust", "reverse fx" };
const Words transientWords { "punch", "attack", "transient", "click", "top kick", "topkick" };

// Matched against the whole name of the folder that directly holds the file, not against part of
// it.
struct ParentFolder
{
    const char* name;
    BuildSourceKind category;
};

// The size must equal the number of rows: one row too many does not compile, and one too few
// leaves a null name at the end.
constexpr std::array<ParentFolder, 19> parentFolders { {
    { "scratch", BuildSourceKind::scratch },         { "scratches", BuildSourceKind::scratch },
    { "vocals", BuildSourceKind::vocal },            { "vocal", BuildSourceKind::vocal },
    { "stabs", BuildSourceKind::stab },              { "stab", BuildSourceKind::stab },
    { "roars", BuildSourceKind::roar },              { "roar", BuildSourceKind::roar },
    { "gabber", BuildSourceKind::gabber },           { "gabba", BuildSourceKind::gabber },
    { "kicks", BuildSourceKind::kick },              { "kick", BuildSourceKind::kick },
    { "builds_and_fills", BuildSourceKind::buildFill }, { "builds & fills", BuildSourceKind::buildFill },
    { "build up", BuildSourceKind::buildFill },      { "build ups", BuildSourceKind::buildFill },
    { "buildup", BuildSourceKind::buildFill },       { "buildups", BuildSourceKind::buildFill },
    { "fx", BuildSourceKind::fx },
} };

constexpr size_t perCategoryCap = 1200;
// Only the first allocation, not a limit: eight families of 1200 could reach 9600 entries, and the
// vector then grows.
constexpr size_t reserveCap = 6000;
// The decoder accepts the same extensions. One added only here would list files that it refuses to
// open.
const juce::String audioExtensions { "wav;wave;aif;aiff;flac" };

bool containsAny (const juce::String& text, const Words& words)
{
    for (const auto* word : words)
        if (text.contains (word))
            return true;
    return false;
}

// Expects the lower-case path with forward slashes. The bundle suffixes have no leading slash, so
// they match at the end of any folder name, as in "synth.vst3/contents/".
bool isExcludedPath (const juce::String& path)
{
    return path.contains ("/__macosx/") || path.contains ("/wavetables/") || path.contains ("/wavetable/")
           || (path.contains ("/serum/") && path.contains ("/tables/")) || path.contains (".vst3/")
           || path.contains (".component/");
}

// The family a file's path and name put it in, or none.
std::optional<BuildSourceKind> categoryOf (const juce::String& path, const juce::String& name, const juce::String& parent)
{
    // The direct parent folder outranks every word in the name: "fx/kick 01.wav" is fx, not a
    // kick.
    for (const auto& row : parentFolders)
        if (parent == row.name)
            return row.category;

    const bool kickLike = containsAny (path, kickFolderWords) || containsAny (name, kickNameWords) || name.startsWith ("bd_");
    const bool hardKick = kickLike && containsAny (path, hardKickWords);
    const bool scratch = containsAny (name, scratchWords);
    const bool stab = containsAny (name, stabWords);
    const bool vocal = containsAny (name, vocalWords) || containsAny (path, vocalFolderWords);
    // "scream" alone means a roar, but a vocal word in the name or a vocal folder turns it into a
    // vocal, so vocal has to be worked out first.
    const bool roar = containsAny (name, roarWords) || (! vocal && name.contains ("scream"));
    const bool build = containsAny (path, buildFolderWords) || containsAny (name, buildWords);
    const bool fx = containsAny (name, fxWords) || path.contains ("/fx files/") || path.contains ("/fx/");

    // From here the order of the tests settles names that fit several families. An "effects"
    // parent comes first, then scratch before vocal: "vox scratch" is a scratch.
    if (scratch || vocal || parent == "effects")
        return parent == "effects" ? BuildSourceKind::fx : (scratch ? BuildSourceKind::scratch : BuildSourceKind::vocal);
    if (roar || stab)
        return stab ? BuildSourceKind::stab : BuildSourceKind::roar;
    // Must come before the plain kick test, since every hard kick is also kickLike and would end
    // there.
    if (hardKick)
        return BuildSourceKind::gabber;
    if (kickLike)
        return BuildSourceKind::kick;
    // Comes before fx, so "noise fill" is a build fill although "noise" is an fx word.
    if (build)
        return BuildSourceKind::buildFill;
    if (fx)
        return BuildSourceKind::fx;
    return std::nullopt;
}

std::optional<LibrarySampleEntry> entryFor (const juce::File& file)
{
    // The entry keeps the path as found, since it has to open the file later; the lower-case copy
    // serves matching only.
    const auto fullPath = file.getFullPathName();
    const auto path = fullPath.replaceCharacter ('\\', '/').toLowerCase();
    if (isExcludedPath (path))
        return std::nullopt;

    const auto foundName = file.getFileNameWithoutExtension();
    const auto name = foundName.toLowerCase();
    const auto category = categoryOf (path, name, file.getParentDirectory().getFileName().toLowerCase());
    if (! category)
        return std::nullopt;

    LibrarySampleEntry entry;
    entry.path = fullPath;
    entry.name = foundName;
    entry.category = *category;
    // Parsed from the name in its found case, just as the decoder does, so both get the same root
    // from it.
    entry.rootPitchClass = GrimvaneProcessor::parseRootPitchClass (foundName);
    const bool tonalFamily = *category == BuildSourceKind::roar || *category == BuildSourceKind::stab
                             || *category == BuildSourceKind::gabber
                             || (*category == BuildSourceKind::kick && ! containsAny (name, transientWords));
    entry.tonal = entry.rootPitchClass >= 0 && tonalFamily;
    // Ranges from -35 to 108. A genre path with a "one shot" name, a root and no "loop" gives 80 +
    // 20 + 8 + 5 - 5 = 108; a plain name without a root gives 5 - 5 = 0, and the same name with
    // "loop" gives -5.
    entry.score = 80 * (int) containsAny (path, genreWords) + 20 * (int) name.contains ("one shot")
                  + 8 * (int) (entry.rootPitchClass >= 0) + 5 * (int) ! name.contains ("loop")
                  - 30 * (int) path.contains ("/serum/") - 5;
    return entry;
}

// Kernel file systems that only look like folders: /proc alone never ends
// (every task's fd folder links back into the tree). devtmpfs reports tmpfs'
// type and cannot be told from it; it is walked, and ends, since its links
// into /proc are refused here. A folder statfs cannot describe is not
// entered either.
bool isPseudoFileSystem (const juce::File& folder)
{
#if JUCE_LINUX
    constexpr unsigned long pseudoTypes[] = { PROC_SUPER_MAGIC,   SYSFS_MAGIC,         DEVPTS_SUPER_MAGIC, DEBUGFS_MAGIC,
                                              TRACEFS_MAGIC,      SECURITYFS_MAGIC,    SELINUX_MAGIC,      SMACK_MAGIC,
                                              CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, PSTOREFS_MAGIC,     EFIVARFS_MAGIC,
                                              BINFMTFS_MAGIC,     BPF_FS_MAGIC,        NSFS_MAGIC,         USBDEVICE_SUPER_MAGIC };
    struct statfs fs {};
    if (::statfs (folder.getFullPathName().toRawUTF8(), &fs) != 0)
        return true;
    // f_type can be a signed type while some of these constants use the top bit of 32, so both
    // sides are compared as unsigned long.
    return std::find (std::begin (pseudoTypes), std::end (pseudoTypes), (unsigned long) fs.f_type) != std::end (pseudoTypes);
#else
    juce::ignoreUnused (folder);
    return false;
#endif
}

// A depth-first walk in the order the file system gives that enters every
// folder once, by device and inode, whatever path or link reaches it: links
// to packs outside the root are followed, links back into the tree (or to
// "/") end where they meet a folder already seen.
struct LibraryWalk
{
    LibraryWalk (const juce::File& folder, const std::atomic<bool>& cancelFlag, const std::function<void (const juce::File&)>& hook)
        : root (folder), cancel (cancelFlag), beforeEachFile (hook)
    {
    }

    // These are references, so the caller's objects must outlive the walk. root must also stay
    // declared before the members below, whose initialisers read it.
    const juce::File& root;
    const std::atomic<bool>& cancel;
    const std::function<void (const juce::File&)>& beforeEachFile;

    // The child folder is left out only when the root itself has this name, in any case.
    bool skipProductFolder = root.getFileName().equalsIgnoreCase ("Valtoren");
    juce::File skipFolder = root.getChildFile ("Thudwright");
    // Both numbers are needed, as an inode is unique only within its device.
    std::set<std::pair<dev_t, ino_t>> enteredFolders;
    // Lower-case file name with extension, and size in bytes. Copies of a pack in two folders are
    // listed once, without their contents being compared.
    std::set<std::pair<juce::String, juce::int64>> seen;
    std::vector<LibrarySampleEntry> found;

    // False when the walk was cancelled.
    bool enterRoot() { return ! firstEntry (root) || enter (root); }

    // A test with a side effect: it marks the folder as entered, so a second call for the same
    // folder returns false. stat follows links, which gives a link the identity of its target. The
    // insert comes last, so a refused folder is not marked.
    bool firstEntry (const juce::File& folder)
    {
        struct stat info {};
        return ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
               && ! isPseudoFileSystem (folder) && enteredFolders.insert ({ info.st_dev, info.st_ino }).second;
    }

    bool enter (const juce::File& folder)
    {
        // The iterator itself is not recursive; going down through enter() makes every subfolder
        // pass firstEntry, which is what ends link cycles.
        for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            // Checked at folders too, so a tree of empty folders still sees it.
            if (cancel.load())
                return false;
            const auto file = item.getFile();
            if (item.isDirectory())
            {
                // A refused folder is just skipped. Only a cancelled walk below returns false, and
                // that ends every level above it.
                if (firstEntry (file) && ! enter (file))
                    return false;
                continue;
            }
            // Runs before the filters in visit(), so it also sees files that are not audio.
            if (beforeEachFile)
                beforeEachFile (file);
            // The flag may have been set while the hook ran; the file is then not visited.
            if (cancel.load())
                return false;
            visit (file);
        }
        return true;
    }

    void visit (const juce::File& file)
    {
        if (skipProductFolder && file.isAChildOf (skipFolder))
            return;
        // macOS writes a "._" AppleDouble companion, with no audio in it, beside every file on foreign drives.
        if (file.getFileName().startsWith ("._"))
            return;
        if (! namesRegularFile (file.getFullPathName()) || ! file.hasFileExtension (audioExtensions))
            return;

        auto entry = entryFor (file);
        if (! entry)
            return;
        // Comes after the family test, so a "01.wav" that fits no family does not block an equal
        // "01.wav" found later in a kicks folder. Among duplicates the first one the walk meets is
        // kept, whatever its score.
        if (! seen.insert ({ file.getFileName().toLowerCase(), std::max<juce::int64> (file.getSize(), 0) }).second)
            return;
        found.push_back (std::move (*entry));
    }
};
} // namespace

// Entries that tie on all three keys compare false both ways, as the sort requires. Natural order
// puts "Kick 2" before "Kick 10".
bool librarySortOrder (const LibrarySampleEntry& a, const LibrarySampleEntry& b)
{
    if (a.category != b.category)
        return a.category < b.category;
    if (a.score != b.score)
        return a.score > b.score;
    return a.name.compareNatural (b.name, false) < 0;
}

std::optional<std::vector<LibrarySampleEntry>> collectLibrarySamples (const juce::File& root, const std::atomic<bool>& cancel,
                                                                      const std::function<void (const juce::File&)>& beforeEachFile)
{
    LibraryWalk walk { root, cancel, beforeEachFile };
    // A root that is missing or not a folder counts as a finished walk and gives an empty list, so
    // nullopt means cancelled.
    if (! walk.enterRoot())
        return std::nullopt;
    auto& found = walk.found;

    // Stable, so names that differ only in case stay in the order the walk found them.
    std::stable_sort (found.begin(), found.end(), librarySortOrder);

    std::vector<LibrarySampleEntry> kept;
    kept.reserve (std::min (found.size(), reserveCap));
    // Indexed by the family's enum value, so buildSampleSlotCount must be greater than every value
    // categoryOf can return.
    std::array<size_t, buildSampleSlotCount> perCategory {};
    // The counter is compared before it rises: counts 0 to 1199 pass, and the 1201st entry of a
    // family is the first to be dropped.
    for (auto& entry : found)
        if (perCategory[(size_t) entry.category]++ < perCategoryCap)
            kept.push_back (std::move (entry));
    return kept;
}
