/*
 * Turns a game folder into the folder an update server hands out: one compressed object per file,
 * optional patches, a download script and a manifest that may be signed. RunPublish parses the
 * arguments, Publish catches exceptions, and Publisher::Run drives the steps in a fixed order:
 * check folders, list items, read the previous manifest, hash, compress, make patches, finish. The
 * steps share one vector of Item, which each fills in further, and one Errors collector that
 * worker threads add to. New objects and patches are written under temporary names, and Finish
 * renames them into place before it writes the manifest. The previous manifest decides which
 * timestamps, objects and patches carry over and which old objects are removed at the end.
 */
#include "Publish.h"

#include "Command.h"
#include "DownloadScript.h"
#include "PublishHistory.h"
#include "PublishManifest.h"
#include "PublishObject.h"
#include "PublishPatch.h"
#include "PublishProgress.h"
#include "PublishSign.h"
#include "PublishTree.h"

#include "config/Signing.h"
#include "platform/Resources.h"
#include "platform/Terminal.h"
#include "platform/Text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace packforge {
namespace {

// The terminal test is made on standard error because the progress display is written there, so
// redirecting standard output does not turn the bar off.
const Registration registration({"publish", "write the update server's folder (objects, files.xml, download.php)",
                                 [](const std::vector<std::string>& args) {
                                     return RunPublish(args, std::cout, std::cerr, platform::StandardErrorIsTerminal());
                                 }});

// These three names are reserved at the top of OUT_DIR: CheckObjectNames refuses a game file that
// would need a folder with one of them.
constexpr const char* kManifestName = "files.xml";
constexpr const char* kScriptName = "download.php";
constexpr const char* kSignatureName = "files.xml.sig";
// Prefix and suffix together mark a file as temporary, and RemoveLeftovers deletes what carries
// both. A name that a later step still needs must never have both.
constexpr const char* kTempPrefix = ".packforge-";
constexpr const char* kTempSuffix = ".tmp";
// A changed file must be newer than everything the launcher may have recorded, even when the clock
// has not moved on (or went back) since the previous run.
constexpr double kMinimumStep = 0.001;
// Every version kept costs the objects of the contents it alone holds.
constexpr int kMaxPatchVersions = 16;

// One file to publish, filled in stages: ListItems sets the path, source, size and flags, Hash the
// digest, timestamp and reuse, Compress the temporary object and its size, MakePatches the
// patches. A step may read only what the steps before it have set.
struct Item
{
    std::string path{}; // "/" between folders; the object is path + ".bz2" (".zst" with zstd)
    fs::path source{};
    uint64_t size = 0;
    bool critical = false;
    bool once = false;
    // Marks the launcher given with --self. It is compared with the previous launcher entry, gets
    // no patches and goes into the manifest apart from the game files.
    bool self = false;
    bool zstd = false;
    Md5Digest digest{};
    std::string hash{};
    // True when the object already in OUT_DIR stays. Then temp remains empty, objectSize comes
    // from the previous manifest, and Compress and Finish pass the item by.
    bool reuse = false;
    int64_t objectSize = 0;
    // Seconds since the Unix epoch, with a fraction.
    double timestamp = 0;
    fs::path temp{};
    std::vector<ManifestPatch> patches{};
};

// A patch this run makes, or keeps from the previous one.
struct PatchWork
{
    // Index into Publisher::items, so that vector must keep its order and length once patches are
    // planned.
    size_t item = 0;
    std::string from{}; // MD5 of the earlier content
    fs::path temp{};
    bool reuse = false;
    // Stays NotWorth when the file is too large or the earlier content was not kept. That is no
    // error: the file is simply listed without this patch.
    PatchOutcome outcome = PatchOutcome::NotWorth;
    uint64_t size = 0;
};

// Collects messages from the worker threads so that one run can report several problems at once.
// The mutex member makes it impossible to copy or move, and so its owner too.
class Errors
{
public:
    void Add(std::string message)
    {
        std::lock_guard lock(mutex);
        messages.push_back(std::move(message));
    }
    bool Any()
    {
        std::lock_guard lock(mutex);
        return !messages.empty();
    }
    // Reads the messages without the lock, so it may be called only after the workers have been
    // joined. It returns 1, which Run passes on as the exit status.
    int Report(std::ostream& err)
    {
        for (const auto& m : messages)
            err << "packforge publish: " << m << "\n";
        return 1;
    }

private:
    std::mutex mutex;
    std::vector<std::string> messages;
};

// Compares whole path components, not characters: for the folder /srv/game, /srv/game/data is
// inside and /srv/game2 is not. Equal paths also count as inside, so callers test for equality
// first. The test is purely lexical, so both paths should be resolved beforehand.
bool IsInside(const fs::path& path, const fs::path& folder)
{
    // The form with four iterators stops at the end of the shorter path. The path is inside when
    // the folder ran out of components first or matched to its end.
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

// Manifest paths are UTF-8; a plain std::string would be read in the ANSI code page on Windows.
fs::path Utf8Path(const std::string& path)
{
    return fs::path(std::u8string(path.begin(), path.end()));
}

// The suffix is added to the full name, not put in place of the extension: data/a.txt becomes
// data/a.txt.bz2, so a.txt and a.dat keep separate objects.
fs::path ObjectPath(const fs::path& outDir, const std::string& path, bool zstd = false)
{
    return outDir / Utf8Path(path + (zstd ? ".zst" : ".bz2"));
}

// Runs fn(i) for every i below count on `jobs` threads; fn must not throw.
template <class Fn> void ParallelFor(size_t count, unsigned jobs, const Fn& fn)
{
    // Shared by the workers. The atomic increment hands out each index once, so a thread that
    // finishes early takes the next item instead of waiting for a fixed share.
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < count;)
            fn(i);
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too. With 8 jobs and 3 items, two threads are
    // started; with one item or none, no thread is.
    for (unsigned t = 1; t < jobs && t < count; ++t)
        threads.emplace_back(worker);
    worker();
    for (auto& t : threads)
        t.join();
}

// Writes the content beside its target and renames it over the old file, so a reader sees either
// the old content or the new. On failure the temporary file is removed, the target stays as it was
// and error says why.
bool WriteFileAtomically(const fs::path& path, std::string_view content, std::string& error)
{
    // The temporary file lies in the target's own folder because a rename cannot be relied on to
    // cross file systems.
    fs::path temp = path.parent_path() / (std::string(kTempPrefix) + path.filename().string() + kTempSuffix);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing comes before the test because buffered bytes may be written only now; a full
        // disk can show up as late as this.
        out.close();
        if (!out) {
            error = "cannot write " + temp.string();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot put " + path.string() + " in place: " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// A file that is missing or cannot be opened reads as an empty string. Callers that compare or
// record the content get no separate error.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Temporary objects of an interrupted run.
void RemoveLeftovers(const fs::path& outDir)
{
    // Leftovers are collected first and removed after the walk, since deleting entries under a
    // running directory iterator may change what it visits. Errors only end the walk early: a file
    // that stays behind does not stop the publication.
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (fs::recursive_directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.starts_with(kTempPrefix) && name.ends_with(kTempSuffix))
            leftovers.push_back(it->path());
    }
    for (const auto& p : leftovers)
        fs::remove(p, ec);
}

// Objects that the previous manifest listed and this one does not, then the folders they leave empty.
// Patches go the same way.
size_t RemoveStaleObjects(const fs::path& outDir, const PreviousManifest& previous, const std::vector<Item>& items)
{
    // Holds names with their suffix, so a change of codec makes the old object stale although the
    // path is still published: with a.pak.zst in this set, a.pak.bz2 is removed.
    std::set<std::string> current; // the served names
    for (const auto& item : items) {
        current.insert(item.path + (item.zstd ? ".zst" : ".bz2"));
        for (const auto& patch : item.patches)
            current.insert(PatchName(item.path, patch.from));
    }
    std::vector<std::pair<std::string, std::string>> stale; // path, name
    for (const auto& [listed, entry] : previous.files) {
        std::string path = listed;
        // Names in OUT_DIR are built with "/", so backslashes in a listed path are turned round
        // before it is compared with the current names.
        std::replace(path.begin(), path.end(), '\\', '/');
        stale.emplace_back(path, path + (entry.zstd ? ".zst" : ".bz2"));
        for (const auto& patch : entry.patches)
            if (patch.from.size() == 32 && patch.from.find_first_not_of("0123456789abcdef") == std::string::npos)
                stale.emplace_back(path, PatchName(path, patch.from));
    }
    // The launcher's object is bzip2 whatever the codec of the game files, so its suffix is fixed
    // here.
    if (previous.self)
        stale.emplace_back(previous.self->path, previous.self->path + ".bz2");
    size_t removed = 0;
    for (auto [path, name] : stale) {
        // The launcher's path did not pass through the loop above, so separators are normalised
        // here for it as well.
        std::replace(path.begin(), path.end(), '\\', '/');
        if (current.count(name) || !UnpublishableReason(path).empty() || path.starts_with("/"))
            continue;
        // The path comes from a file on disk and is about to be joined to outDir for a deletion. A
        // part ".." would lead out of that folder, so an entry with "." or ".." is skipped.
        bool unsafe = false;
        for (const auto& part : Utf8Path(path))
            unsafe = unsafe || part == ".." || part == ".";
        if (unsafe)
            continue;
        fs::path object = outDir / Utf8Path(name);
        std::error_code ec;
        // symlink_status does not follow links, so a link in the object's place is not a regular
        // file and stays. An object that is already gone is not counted either.
        if (!fs::is_regular_file(fs::symlink_status(object, ec)) || !fs::remove(object, ec))
            continue;
        ++removed;
        // Climbs from the object's folder towards outDir and stops at the first folder that is not
        // empty or cannot be removed. After data/maps/a.pak.bz2 it tries data/maps, then data;
        // outDir itself is never removed.
        for (fs::path dir = object.parent_path(); dir != outDir && IsInside(dir, outDir); dir = dir.parent_path())
            if (!fs::is_empty(dir, ec) || ec || !fs::remove(dir, ec))
                break;
    }
    return removed;
}

// Fills options from the command line. It returns false with error set on a bad argument. For
// --help it returns true at once, with the remaining arguments unread and the folders unset, so
// the caller must look at help before using options.
bool ParseArguments(const std::vector<std::string>& args, PublishOptions& options, std::string& error, bool& help)
{
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // After "--" everything is positional, which allows folder names that begin with "-". A
        // lone "-" and an empty argument are positional at any place.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
            return true;
        }
        if (arg == "--force") {
            options.force = true;
            continue;
        }
        if (arg == "--change-key") {
            options.changeKey = true;
            continue;
        }
        std::string value;
        // Both "--jobs 4" and "--jobs=4" are accepted. The split is at the first "=", so
        // "--critical=a=b" gives the pattern a=b.
        size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        } else if (arg == "--self" || arg == "--critical" || arg == "--once" || arg == "--jobs" || arg == "--sign" ||
                   arg == "--codec" || arg == "--level" || arg == "--patch-versions") {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, and i moves past it: in
            // "--critical --force" the pattern is "--force" and the option is not set.
            value = args[++i];
        }
        if (arg == "--self") {
            if (options.self) {
                error = "--self given twice";
                return false;
            }
            options.self = value;
        } else if (arg == "--sign") {
            if (options.sign || value.empty()) {
                error = options.sign ? "--sign given twice" : "--sign needs a key file";
                return false;
            }
            options.sign = value;
        } else if (arg == "--critical" || arg == "--once") {
            if (value.empty()) {
                error = arg + " needs a pattern";
                return false;
            }
            (arg == "--critical" ? options.critical : options.once).push_back(value);
        } else if (arg == "--codec") {
            if (value != "bzip2" && value != "zstd") {
                error = "--codec is bzip2 or zstd, not \"" + value + "\"";
                return false;
            }
            options.zstd = value == "zstd";
        } else if (arg == "--level") {
            // stoi accepts a number followed by other text, so used is compared with the whole
            // length: "19x" parses as 19 with used 2 against a length of 3 and is refused. An
            // exception sets used to 0, which leads to the same message.
            size_t used = 0;
            try {
                options.level = std::stoi(value, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != value.size() || options.level < 1 || options.level > kZstdHighestLevel) {
                error =
                    "--level needs a number from 1 to " + std::to_string(kZstdHighestLevel) + ", not \"" + value + "\"";
                return false;
            }
        } else if (arg == "--patch-versions") {
            size_t used = 0;
            // Parsed as a signed number so that "-1" is refused by the range check instead of
            // turning into a huge unsigned count.
            int count = -1;
            try {
                count = std::stoi(value, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != value.size() || count < 0 || count > kMaxPatchVersions) {
                error = "--patch-versions needs a number from 0 to " + std::to_string(kMaxPatchVersions) + ", not \"" +
                        value + "\"";
                return false;
            }
            options.patchVersions = static_cast<unsigned>(count);
        } else if (arg == "--jobs") {
            try {
                size_t used = 0;
                int jobs = std::stoi(value, &used);
                // Thrown only to reach the catch below, so text that is no number and a number out
                // of range end in the same message.
                if (used != value.size() || jobs < 1 || jobs > 1024)
                    throw std::invalid_argument(value);
                options.jobs = static_cast<unsigned>(jobs);
            } catch (const std::exception&) {
                error = "--jobs needs a number from 1 to 1024, not \"" + value + "\"";
                return false;
            }
        } else {
            // Names the argument as it was typed: for "--force=1", arg has been cut to "--force"
            // by now, while args[i] still holds the whole.
            error = "unknown option " + args[i];
            return false;
        }
    }
    // Tested after the loop so that --level may come before --codec. A level of 0 means that none
    // was given, since the range check refuses 0.
    if (options.level != 0 && !options.zstd) {
        error = "--level goes with --codec zstd";
        return false;
    }
    if (positional.size() != 2) {
        error = positional.size() < 2 ? "GAME_DIR and OUT_DIR are needed" : "too many arguments";
        return false;
    }
    options.gameDir = positional[0];
    options.outDir = positional[1];
    return true;
}

// Carries out one publication. Run is meant to be called once per object, because items, errors
// and counts are not reset between calls. The step methods return false when errors holds
// something, and Run then reports it.
class Publisher
{
public:
    Publisher(const PublishOptions& options, std::ostream& out, std::ostream& err, bool progressBar)
        : options(options), out(out), err(err), progress(err, progressBar)
    {
        // hardware_concurrency may return 0 when the number of processors is unknown, hence the
        // lower bound of 1.
        jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    }

    // Returns the exit status, 0 or 1. The order matters: input and key are checked before
    // anything in OUT_DIR is deleted, the previous manifest is read before Finish replaces it, and
    // patches come after Compress because their size limit depends on the new object.
    int Run()
    {
        if (!CheckFolders() || !ListItems())
            return errors.Report(err);
        if (options.sign) {
            try {
                key = ReadSecretKeyFile(*options.sign);
                if (options.self && !options.changeKey)
                    CheckLauncherKey();
            } catch (const std::exception& e) {
                errors.Add(e.what());
            }
            if (errors.Any())
                return errors.Report(err);
        }
        // Runs before this run makes temporary files of its own, because it cannot tell those from
        // the ones of an earlier run.
        RemoveLeftovers(outDir);
        history = PublishHistory(outDir);
        if (key && !ChooseSerial())
            return errors.Report(err);
        // A missing manifest is an ordinary first run. One that cannot be read is noted and the
        // run goes on.
        previous = ReadPreviousManifest(outDir / kManifestName);
        if (previous.present && !previous.error.empty())
            Note("the previous files.xml cannot be read (" + previous.error + "); every file gets a new timestamp");
        std::string error;
        // The previous list and its raw text are recorded while files.xml and the objects it names
        // are still in place; Finish overwrites both. With patchVersions 0 nothing is recorded.
        if (options.patchVersions > 0 && !history.Record(previous, ReadWhole(outDir / kManifestName), error)) {
            errors.Add(error);
            return errors.Report(err);
        }
        // Evaluation stops at the first step that fails, so no step works on items the one before
        // it left incomplete.
        if (!Hash() || !Compress() || !MakePatches())
            return errors.Report(err);
        return Finish() ? 0 : errors.Report(err);
    }

private:
    void Note(const std::string& text) { err << "packforge publish: note: " << text << "\n"; }

    // Launchers that hold the key replace themselves with --self first: one without the key would
    // check nothing from then on, one with another key would refuse every list signed with this.
    void CheckLauncherKey()
    {
        // The second half of the 64-byte secret key is taken as the public key, as in the usual
        // Ed25519 layout, so no separate public key file is needed.
        PublicKey signing;
        std::copy(key->Data() + 32, key->Data() + 64, signing.begin());
        // Stays empty when no entry matches, which is a different error from holding another key:
        // the first launcher would check nothing, the second would refuse the signed list.
        std::optional<std::vector<uint8_t>> held;
        const platform::ResourceWriter resources(platform::FromUtf8(options.self->string()));
        for (const auto& entry : resources.Entries())
            if (entry.type == platform::ResourceType::RcData && entry.name.Matches(kPublicKeyResourceId))
                held = entry.data;
        const std::string launcher = options.self->string();
        const std::string keyText = PublicKeyText(signing).substr(0, 44);
        if (!held)
            errors.Add("the launcher " + launcher + " holds no public key: launchers that hold " + keyText +
                       " would replace themselves with one that checks nothing. Write the key into it "
                       "(packforge settings --public-key), or give --change-key if that is meant");
        else if (!std::equal(held->begin(), held->end(), signing.begin(), signing.end()))
            errors.Add("the launcher " + launcher + " holds another public key than " + options.sign->string() + " (" +
                       keyText +
                       "): it would refuse every list signed with this key. Write this key into "
                       "it (packforge settings --public-key), or give --change-key if the change is meant");
    }

    // Before anything is written: a serial the launchers would refuse leaves the folder as it was.
    bool ChooseSerial()
    {
        // The result is empty when no higher serial is possible. The message then reads *before,
        // so this relies on NextSerial failing only when there was an earlier serial.
        const std::optional<uint64_t> before = PreviousSerial(outDir / kManifestName);
        serial = NextSerial(before);
        if (!serial)
            errors.Add("the previous files.xml carries serial " + std::to_string(*before) +
                       "; a launcher accepts none higher than " + std::to_string(kMaxSerial) +
                       ", so no later list can be signed in this folder");
        return serial.has_value();
    }

    // Resolves both folders, refuses nested or equal ones, creates OUT_DIR and checks the
    // launcher's file and name. Afterwards gameDir and outDir are canonical, which IsInside and
    // the later walks rely on.
    bool CheckFolders()
    {
        std::error_code ec;
        if (!fs::is_directory(options.gameDir, ec)) {
            errors.Add("GAME_DIR is not a folder: " + options.gameDir.string());
            return false;
        }
        // Judge the nesting before anything is created: a refused OUT_DIR is never made.
        gameDir = fs::canonical(options.gameDir);
        // OUT_DIR may not exist yet, and canonical would throw on a missing path. weakly_canonical
        // resolves the part that exists, links included, and keeps the rest as written.
        outDir = fs::weakly_canonical(fs::absolute(options.outDir));
        if (gameDir == outDir)
            errors.Add("OUT_DIR and GAME_DIR are the same folder");
        else if (IsInside(outDir, gameDir))
            errors.Add("OUT_DIR lies inside GAME_DIR: the published folder would publish itself");
        else if (IsInside(gameDir, outDir))
            errors.Add("GAME_DIR lies inside OUT_DIR: the server would hand out the game's plain files");
        if (errors.Any())
            return false;
        fs::create_directories(outDir, ec);
        if (ec || !fs::is_directory(outDir)) {
            errors.Add("cannot create OUT_DIR " + options.outDir.string() + (ec ? ": " + ec.message() : ""));
            return false;
        }
        // Resolved again now that the whole path exists, so that later comparisons see its final
        // form.
        outDir = fs::canonical(outDir);
        if (options.self) {
            if (!fs::is_regular_file(*options.self, ec)) {
                errors.Add("--self " + options.self->string() + " is not a file");
            } else {
                // Only the file name counts: build/release/Launcher.exe is published as
                // Launcher.exe at the top of OUT_DIR.
                selfName = options.self->filename().string();
                if (std::string why = UnpublishableReason(selfName); !why.empty())
                    errors.Add("the launcher's name \"" + selfName + "\" " + why);
            }
        }
        return !errors.Any();
    }

    // Builds items, the launcher first and then the game files in scan order. Problems are
    // gathered over the whole list rather than stopping at the first, so one run shows them all.
    // Later steps use positions in items, so nothing is added or moved after this.
    bool ListItems()
    {
        // Resolved through links so that the scan can recognise the launcher when it also lies
        // inside GAME_DIR.
        std::optional<fs::path> selfReal;
        if (options.self)
            selfReal = fs::canonical(*options.self);
        TreeScan scan = ScanGameTree(gameDir, outDir, selfReal);
        for (auto& e : scan.errors)
            errors.Add(std::move(e));
        for (const auto& n : scan.notes)
            Note(n);

        // The zstd, critical and once flags stay false: the launcher's object is bzip2 whatever
        // --codec says, and the patterns below are matched against game files only.
        if (options.self)
            items.push_back(
                {.path = selfName, .source = *options.self, .size = fs::file_size(*options.self), .self = true});
        // Two names that a player's launcher or a case-blind file system takes as one file.
        std::map<std::string, std::string> folded, named;
        // The launcher's name goes in before the game files, so in a clash it is the one found as
        // first and the game file is the one turned away.
        if (options.self) {
            folded[CaseFolded(selfName)] = selfName;
            named[LauncherNameKey(selfName)] = selfName;
        }
        std::vector<size_t> criticalUsed(options.critical.size()), onceUsed(options.once.size());
        for (auto& file : scan.files) {
            // emplace leaves an existing entry alone, so the map still holds the earlier path,
            // which the message needs. The two maps use different keys, and a clash in either is
            // enough.
            auto [it, inserted] = folded.emplace(CaseFolded(file.path), file.path);
            auto [same, added] = named.emplace(LauncherNameKey(file.path), file.path);
            if (!inserted || !added) {
                const std::string& first = !inserted ? it->second : same->second;
                // A file at the top of GAME_DIR that clashes with the launcher is left out with a
                // note. Any other clash is an error, because one of two game files would be lost.
                if (options.self && first == selfName && file.path.find('/') == std::string::npos)
                    Note("\"" + file.path + "\" has the launcher's name: only the launcher is published under it");
                else
                    errors.Add("\"" + first + "\" and \"" + file.path +
                               "\" are one name to the launcher (letter case, accents written two ways, or characters "
                               "it ignores); it would keep one of them");
                continue;
            }
            // The history folder lies inside OUT_DIR, so a game file of that name, or one below
            // it, would put its object among the kept lists.
            if (file.path == kHistoryFolder || file.path.starts_with(std::string(kHistoryFolder) + "/")) {
                errors.Add("\"" + file.path + "\" lies below " + kHistoryFolder +
                           ", where packforge keeps what later publications need for their patches");
                continue;
            }
            Item item{.path = file.path, .source = file.source, .size = file.size, .zstd = options.zstd};
            // The loop does not stop at a match: each pattern counts its own hits, so a pattern
            // that only repeats another is not reported as matching nothing.
            for (size_t i = 0; i < options.critical.size(); ++i)
                if (GlobMatch(options.critical[i], file.path)) {
                    item.critical = true;
                    ++criticalUsed[i];
                }
            for (size_t i = 0; i < options.once.size(); ++i)
                if (GlobMatch(options.once[i], file.path)) {
                    item.once = true;
                    ++onceUsed[i];
                }
            items.push_back(std::move(item));
        }
        for (size_t i = 0; i < options.critical.size(); ++i)
            if (!criticalUsed[i])
                Note("--critical \"" + options.critical[i] + "\" matches no file");
        for (size_t i = 0; i < options.once.size(); ++i)
            if (!onceUsed[i])
                Note("--once \"" + options.once[i] + "\" matches no file");
        CheckObjectNames();
        return !errors.Any();
    }

    // An object must not need a folder where another object, files.xml or download.php lies.
    void CheckObjectNames()
    {
        // An object's name can be a folder another item needs: the file "a" gives the object
        // a.bz2, and the file "a.bz2/x" needs a folder a.bz2. All objects go in first, so the
        // order of the items does not matter.
        std::set<std::string> objects{kManifestName, kScriptName, kSignatureName};
        for (const auto& item : items)
            objects.insert(item.path + (item.zstd ? ".zst" : ".bz2"));
        for (const auto& item : items) {
            // Tests each leading folder in turn: for a/b/c these are "a" and "a/b". The search
            // goes on one character after the slash just found, and the first clash ends it, so an
            // item gives at most one such error.
            for (size_t slash = item.path.find('/'); slash != std::string::npos;
                 slash = item.path.find('/', slash + 1)) {
                std::string folder = item.path.substr(0, slash);
                if (objects.count(folder)) {
                    errors.Add("\"" + item.path + "\" needs the folder \"" + folder +
                               "\" in OUT_DIR, where a file of that name lies");
                    break;
                }
            }
        }
    }

    // Reads the sources in parallel for their MD5, then decides in one thread which timestamp each
    // item gets and whether its object can stay. Each worker writes only to its own item; the
    // shared error list has a lock.
    bool Hash()
    {
        uint64_t total = 0;
        for (const auto& item : items)
            total += item.size;
        progress.Begin("Checking   ", total, items.size());
        ParallelFor(items.size(), jobs, [&](size_t i) {
            Item& item = items[i];
            std::string error;
            // An exception that left a worker thread would end the whole process, so it is turned
            // into an error message here.
            try {
                if (!HashFile(item.source, item.digest, error, [&](uint64_t n) { progress.Add(n); }))
                    errors.Add(error);
            } catch (const std::exception& e) {
                errors.Add("cannot read " + item.source.string() + ": " + e.what());
            }
            progress.FileDone();
        });
        progress.End();
        if (errors.Any())
            return false;

        double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // One value for all new and changed files of this run. If the newest earlier timestamp is
        // 2000.5 and the clock says 1990, the result is 2000.501; if the clock says 2010, it is
        // 2010.
        double fresh = std::max(now, previous.newest + kMinimumStep);
        for (auto& item : items) {
            item.hash = HexDigest(item.digest);
            const ManifestEntry* before = nullptr;
            // A launcher published under a new name has no earlier entry and is treated as new,
            // even when its content is the same.
            if (item.self && previous.self && previous.self->path == item.path)
                before = &*previous.self;
            auto found = previous.files.find(ManifestPath(item.path));
            if (!item.self && found != previous.files.end())
                before = &found->second;
            bool same = before && before->hash == item.hash;
            // Depends on the content alone: with --force or another codec the object is made
            // again, but an unchanged file keeps its timestamp.
            item.timestamp = same && before->timestamp > 0 ? before->timestamp : fresh;
            // An infinite timestamp from the previous list passes the test for > 0 and would also
            // spread through newest to fresh. NaN fails that test and is replaced by fresh.
            if (!std::isfinite(item.timestamp))
                errors.Add("the timestamp of \"" + item.path + "\" is not a finite number");
            std::error_code ec;
            fs::path object = ObjectPath(outDir, item.path, item.zstd);
            // An object of the other codec is made anew; a level of its own is not known afterwards.
            item.reuse = same && !options.force && before->zstd == item.zstd &&
                         fs::is_regular_file(fs::symlink_status(object, ec)) &&
                         static_cast<int64_t>(fs::file_size(object, ec)) == before->size && before->size > 0;
            if (item.reuse)
                item.objectSize = before->size;
        }
        return !errors.Any();
    }

    // Writes the objects that cannot be reused under temporary names. If one fails, the temporary
    // objects are removed and the served ones have not been touched.
    bool Compress()
    {
        std::vector<size_t> work;
        uint64_t total = 0;
        for (size_t i = 0; i < items.size(); ++i)
            if (!items[i].reuse) {
                work.push_back(i);
                total += items[i].size;
            }
        // Largest first, so that one big file does not run alone at the end.
        std::stable_sort(work.begin(), work.end(), [&](size_t a, size_t b) { return items[a].size > items[b].size; });
        // Names and folders are settled in one thread before the workers start, so the workers
        // only fill files that are theirs.
        for (size_t i : work) {
            Item& item = items[i];
            fs::path object = ObjectPath(outDir, item.path, item.zstd);
            // Beside the final object, so that Finish needs only a rename within one folder. The
            // item's index makes the name unique in this run: item 12 uses .packforge-12.tmp.
            item.temp = object.parent_path() / (kTempPrefix + std::to_string(i) + kTempSuffix);
            std::error_code ec;
            fs::create_directories(object.parent_path(), ec);
            if (ec)
                errors.Add("cannot create the folder " + object.parent_path().string() + ": " + ec.message());
        }
        if (errors.Any())
            return false;

        if (!work.empty())
            progress.Begin("Compressing", total, work.size());
        ParallelFor(work.size(), jobs, [&](size_t k) {
            Item& item = items[work[k]];
            std::string error;
            // Computed from the bytes read during compression. If it differs from the digest taken
            // in Hash, the file changed in between, and the manifest would list an MD5 that does
            // not belong to the object.
            Md5Digest digest{};
            uint64_t size = 0;
            try {
                if (!CompressFile(item.source, item.temp, digest, size, error, [&](uint64_t n) { progress.Add(n); },
                                  {item.zstd, options.level}))
                    errors.Add(error);
                else if (digest != item.digest)
                    errors.Add(item.source.string() + " changed while it was being published; run again");
                item.objectSize = static_cast<int64_t>(size);
            } catch (const std::exception& e) {
                errors.Add("cannot compress " + item.source.string() + ": " + e.what());
            }
            progress.FileDone();
        });
        progress.End();
        // Finished temporary objects go as well, since a partial set is never put in place.
        // Removing one that was never written does no harm because ec takes the error.
        if (errors.Any()) {
            std::error_code ec;
            for (size_t i : work)
                fs::remove(items[i].temp, ec);
            return false;
        }
        compressed = work.size();
        return true;
    }

    // Per file, a patch from each content it had in the last patchVersions publications.
    bool MakePatches()
    {
        // Kept as a member because PrintUpdateSizes later works out the download from each of
        // these versions.
        versions = history.Versions(options.patchVersions);
        std::vector<PatchWork> work;
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            // The launcher is always served whole, so no patch is planned for it.
            if (item.self)
                continue;
            const std::string path = ManifestPath(item.path);
            // Starts with the current content, so an unchanged version asks for no patch, and a
            // content that occurs in several versions is handled once. With C now and B, B, A
            // before, patches are planned from B and from A only.
            std::set<std::string> seen{item.hash};
            for (const auto& version : versions) {
                const auto found = version.files.find(path);
                if (found == version.files.end() || !seen.insert(found->second.hash).second)
                    continue;
                PatchWork patch{.item = i, .from = found->second.hash};
                // The same two contents as last time: the patch served is the one this run would make.
                const auto before = previous.files.find(path);
                std::error_code ec;
                // item.reuse is needed too: the size limit of a patch follows the object's size,
                // which may change when the object is compressed again. It also means that --force
                // makes the patches anew. The patch file must exist with the listed size.
                if (before != previous.files.end() && before->second.hash == item.hash && item.reuse)
                    for (const auto& kept : before->second.patches)
                        if (kept.from == patch.from &&
                            static_cast<int64_t>(
                                fs::file_size(outDir / Utf8Path(PatchName(item.path, kept.from)), ec)) == kept.size &&
                            !ec) {
                            patch.reuse = true;
                            patch.outcome = PatchOutcome::Made;
                            patch.size = static_cast<uint64_t>(kept.size);
                        }
                work.push_back(std::move(patch));
            }
        }
        // Positions in work, which is complete by now. The threads hold references to its
        // elements, so it must not grow while they run.
        std::vector<size_t> make;
        uint64_t total = 0;
        for (size_t k = 0; k < work.size(); ++k)
            if (!work[k].reuse) {
                make.push_back(k);
                total += items[work[k].item].size;
            }
        if (!make.empty())
            progress.Begin("Patching   ", total, make.size());
        ParallelFor(make.size(), jobs, [&](size_t m) {
            PatchWork& patch = work[make[m]];
            const Item& item = items[patch.item];
            const fs::path target = outDir / Utf8Path(PatchName(item.path, patch.from));
            // The letters p and o keep these names apart from each other and from the objects
            // Compress left waiting in the same folders: .packforge-p3.tmp is a patch,
            // .packforge-3.tmp is still item 3's object.
            const std::string tag = std::to_string(make[m]) + kTempSuffix;
            patch.temp = target.parent_path() / (kTempPrefix + ("p" + tag));
            // The decoded earlier content goes into the history folder, since it is only an input
            // for the patch and is never served.
            const fs::path plain = history.Folder() / (kTempPrefix + ("o" + tag));
            fs::path object;
            bool zstd = false;
            std::string error;
            // A content whose object was not kept gets no patch: its players fetch the whole object.
            if (item.size <= kPatchMaxBytes && history.Object(patch.from, object, zstd)) {
                try {
                    // The earlier content is unpacked first, then compared with the new source.
                    // Half the new object's size is passed as the limit: for an object of 1000
                    // bytes that is 500, because a patch that saves little is not worth storing.
                    if (!DecodeObject(object, zstd, plain, error))
                        patch.outcome = PatchOutcome::Failed;
                    else
                        patch.outcome = MakePatch(plain, item.source, patch.temp,
                                                  static_cast<uint64_t>(item.objectSize) / 2, patch.size, error);
                } catch (const std::exception& e) {
                    patch.outcome = PatchOutcome::Failed;
                    error = e.what();
                }
                // Only Failed is an error. NotWorth leaves the file without this patch, and the
                // whole object serves those players.
                if (patch.outcome == PatchOutcome::Failed)
                    errors.Add("cannot make the patch of \"" + item.path + "\" from " + patch.from + ": " + error);
            }
            std::error_code ec;
            // Removed after each patch, so at most one unpacked file per worker takes up disk
            // space. When none was made, the error is ignored.
            fs::remove(plain, ec);
            // The full size is added in one go, and also for patches that were skipped, so that
            // the bar still reaches its total.
            progress.Add(item.size);
            progress.FileDone();
        });
        if (!make.empty())
            progress.End();
        // Done after the threads have been joined because several patches can belong to one item,
        // and adding to its vector from two threads would be a data race.
        for (auto& patch : work)
            if (patch.outcome == PatchOutcome::Made)
                items[patch.item].patches.push_back({patch.from, static_cast<int64_t>(patch.size)});
        patchWork = std::move(work);
        if (errors.Any()) {
            std::error_code ec;
            for (const auto& patch : patchWork)
                if (!patch.reuse && !patch.temp.empty())
                    fs::remove(patch.temp, ec);
            return false;
        }
        return true;
    }

    // What an update from each earlier version downloads: the objects (or patches) of the files
    // whose content differs, and files.xml.
    void PrintUpdateSizes(size_t manifestBytes)
    {
        for (size_t v = 0; v < versions.size(); ++v) {
            // Example: with a manifest of 2000 bytes and one changed file whose object has 1000
            // bytes and whose patch has 300, the result is 2300 with patches and 3000 without.
            uint64_t with = manifestBytes, without = manifestBytes;
            for (const auto& item : items) {
                const auto found = versions[v].files.find(ManifestPath(item.path));
                // A file that version did not have gives an empty hash. That matches neither the
                // current content nor a patch, so the whole object is counted in both sums.
                const std::string from = found == versions[v].files.end() ? std::string() : found->second.hash;
                if (item.self || from == item.hash)
                    continue;
                without += static_cast<uint64_t>(item.objectSize);
                uint64_t cheapest = static_cast<uint64_t>(item.objectSize);
                for (const auto& patch : item.patches)
                    if (patch.from == from)
                        cheapest = std::min(cheapest, static_cast<uint64_t>(patch.size));
                with += cheapest;
            }
            out << "An update from the publication " << v + 1 << " before this one downloads " << with
                << " bytes with patches, " << without << " without.\n";
        }
    }

    // Puts everything in place in an order that clients depend on: objects and patches first, then
    // the script, then files.xml, which names them, then its signature. Old objects go last,
    // because until files.xml is replaced the old list still points to them.
    bool Finish()
    {
        for (auto& item : items) {
            if (item.reuse)
                continue;
            std::error_code ec;
            // Replaces the previous object of that name. An error does not end the loop, so every
            // object that could not be moved is reported, but no new manifest is written after
            // one.
            fs::rename(item.temp, ObjectPath(outDir, item.path, item.zstd), ec);
            if (ec)
                errors.Add("cannot put the object of \"" + item.path + "\" in place: " + ec.message());
        }
        // ec is fresh for each patch and stays clear when there is nothing to rename, so the test
        // below can stand outside the condition.
        for (const auto& patch : patchWork) {
            std::error_code ec;
            if (patch.outcome == PatchOutcome::Made && !patch.reuse)
                fs::rename(patch.temp, outDir / Utf8Path(PatchName(items[patch.item].path, patch.from)), ec);
            if (ec)
                errors.Add("cannot put a patch of \"" + items[patch.item].path + "\" in place: " + ec.message());
        }
        if (errors.Any())
            return false;

        std::string error;
        std::string_view script = DownloadScript();
        // The script is written only when its bytes differ, so an unchanged one keeps its file
        // time.
        if (ReadWhole(outDir / kScriptName) != script && !WriteFileAtomically(outDir / kScriptName, script, error)) {
            errors.Add(error);
            return false;
        }

        std::optional<ManifestEntry> self;
        std::vector<ManifestEntry> files;
        for (const auto& item : items) {
            // The values are matched by position, so their order must follow the fields of
            // ManifestEntry. The first size is that of the compressed object, the later one that
            // of the plain file.
            const ManifestEntry entry{
                ManifestPath(item.path),         item.hash, item.objectSize, item.timestamp, item.critical, item.once,
                static_cast<int64_t>(item.size), item.zstd, item.patches};
            if (item.self)
                self = entry;
            else
                files.push_back(entry);
        }
        std::string manifest = ManifestXml(self, files);
        // The serial must be in the text before it is written and signed, because the signature
        // covers the exact bytes of the file.
        if (serial)
            manifest = WithSerial(manifest, *serial);
        if (!WriteFileAtomically(outDir / kManifestName, manifest, error)) {
            errors.Add(error);
            return false;
        }
        // Right after files.xml, so the pair disagrees for as short a time as can be. Without a
        // key an old signature goes: it could only ever fail against the new list.
        if (key) {
            // Signs the same string that was just written, not a second rendering, so file and
            // signature belong to the same bytes.
            const auto signature =
                SignDetached(std::span(reinterpret_cast<const uint8_t*>(manifest.data()), manifest.size()), *key);
            if (!WriteFileAtomically(
                    outDir / kSignatureName,
                    std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()), error)) {
                errors.Add(error);
                return false;
            }
        } else {
            std::error_code ec;
            fs::remove(outDir / kSignatureName, ec);
        }
        // previous still holds the list as it was before this run; reading files.xml again here
        // would give the new one and leave nothing to remove.
        size_t removed = RemoveStaleObjects(outDir, previous, items);

        uint64_t objectBytes = 0;
        for (const auto& item : items)
            objectBytes += static_cast<uint64_t>(item.objectSize);
        // The count of files leaves the launcher out, while the compressed and unchanged counts
        // include it, so those two can add up to one more than the files.
        out << "Published " << files.size() << " files" << (self ? " and the launcher" : "") << " to "
            << outDir.string() << ": " << compressed << " compressed, " << items.size() - compressed << " unchanged, "
            << removed << " old objects removed, " << objectBytes << " bytes of objects.\n";
        PrintUpdateSizes(manifest.size());
        // Comes last because MakePatches needed the kept objects. It also runs with patchVersions
        // 0, where the history is to be dropped.
        const HistorySize kept = history.Prune(options.patchVersions);
        if (kept.versions > 0)
            out << "Kept for later patches in " << history.Folder().string() << ": " << kept.versions
                << " earlier versions, " << kept.bytes << " bytes (" << kept.shared
                << " of them shared with served objects).\n";
        return true;
    }

    // A reference, like the two streams after it: the caller's options must live until Run
    // returns.
    const PublishOptions& options;
    std::ostream& out;
    std::ostream& err;
    PublishProgress progress;
    unsigned jobs = 1;
    Errors errors;
    fs::path gameDir;
    fs::path outDir;
    std::string selfName;
    // PatchWork refers to these by index and the temporary names are built from the same index, so
    // the order is fixed once ListItems is done.
    std::vector<Item> items;
    PreviousManifest previous;
    size_t compressed = 0;
    // Set only when --sign is given. Finish takes its presence as the order to sign, and its
    // absence as the order to remove an old signature.
    std::optional<SecretKey> key;
    std::optional<uint64_t> serial;
    // Starts with an empty path as a placeholder; Run assigns the real one as soon as outDir has
    // been checked and resolved.
    PublishHistory history{fs::path()};
    std::vector<EarlierVersion> versions;
    std::vector<PatchWork> patchWork;
};

} // namespace

// The limits and defaults in this text are typed out, so a change to the parser or its constants
// must be carried over by hand. The raw string ends at the first closing parenthesis directly
// followed by a double quote, so the text must not contain that pair.
std::string PublishHelp()
{
    return R"(usage: packforge publish GAME_DIR OUT_DIR [options]

Publishes the game folder GAME_DIR for the launcher into OUT_DIR, the folder the web server hands
out: one bzip2 object per file (its relative path + ".bz2"), files.xml listing them, and
download.php, the batch script. OUT_DIR is created when missing.

options:
  --self LAUNCHER     publish the launcher executable too: the first entry of files.xml, its object
                      NAME.bz2 at the top of OUT_DIR. A file of that name at the top of GAME_DIR,
                      or the launcher itself inside GAME_DIR, is not listed as a game file.
  --critical PATTERN  matching files are checked by MD5 on every start, not only in a full check
  --once PATTERN      matching files are fetched only when missing, never replaced
  --codec CODEC       bzip2 (the default) or zstd: each game file's object is then one zstd frame
                      with its checksum, named path + ".zst", and its entry in files.xml carries
                      codec="zstd". The launcher's own object stays bzip2, so that a launcher that
                      knows no zstd replaces itself first. zstd objects decode many times faster.
  --level N           the zstd level, 1 to 19 (default 19: objects about as small as bzip2's;
                      lower levels compress much faster and make larger objects)
  --patch-versions K  for every file whose content changed, a patch from each content it had in
                      the last K publications in OUT_DIR (default 3; 0 makes none and drops what
                      was kept for them). A patch is one zstd frame with the earlier content as
                      its reference, named path + "." + that content's MD5 + ".patch" beside the
                      object and listed in files.xml as <patch from="MD5" size="N"/> in its entry;
                      it is kept only when smaller than half the whole object. A launcher that
                      knows no patches fetches whole objects. Files over 2 GiB get no patches.
                      Patches are made at zstd level 19 up to 32 MiB, 9 up to 256 MiB, 3 above.
                      The earlier lists and the objects of their contents are kept in
                      OUT_DIR/.packforge-history (links to the served objects while those are
                      served): about the compressed size of the files that changed, per version.
  --jobs N            hash and compress on N threads (default: one per processor)
  --force             compress every file again, even when its object is current
  --sign KEY          sign files.xml with the secret key file KEY (from 'packforge keygen'):
                      files.xml gets serial="N" on its root (higher than the previous one's and
                      than the clock's seconds) and files.xml.sig holds the 64-byte Ed25519
                      signature of its exact bytes. Without --sign, an old files.xml.sig is removed.
                      With --self, the launcher must hold KEY's public half: launchers replace
                      themselves with it first, and one without the key would check nothing.
  --change-key        with --sign and --self: publish a launcher that holds no key, or another
                      one, on purpose
  -h, --help          this text

PATTERN is matched against the whole relative path, "/" between folders ("\" is read as "/"):
"*" matches any run of characters, "/" included; "?" one character; "[abc]", "[a-z]", "[!abc]"
one character of (or not of) a set. Matching is case-sensitive. Quote patterns for the shell.
Both options may be given many times; a pattern that matches nothing is noted.

Timestamps: a file keeps its timestamp from the previous files.xml in OUT_DIR as long as its MD5
is unchanged, and its object is not compressed again. New and changed files get the time of this
run (always later than any timestamp before), so the launcher's quick check looks at them only.

Safety: objects are compressed under temporary names and put in place only when all succeeded,
files.xml last, so a failed run leaves the served folder as it was. Objects that the previous
files.xml listed and this one does not are removed afterwards.

Refused: names holding "\", "*", ":" or control characters, or not UTF-8; paths over 4090 bytes;
names Windows cannot hold (CON, NUL, COM1 and the other device names, with or without an
extension; a trailing dot or space; < > " | ?); two paths that every player's launcher takes as
one file (letter case, accents written composed or decomposed, soft hyphens and other characters
its comparison ignores: it compares under the invariant locale, whatever the player's language);
links that leave GAME_DIR (links inside it are followed); OUT_DIR inside GAME_DIR, or GAME_DIR
inside OUT_DIR.

exit status: 0 published, 1 failed, 2 bad arguments.
)";
}

// Some file system calls in Publisher use the forms that throw, such as canonical and file_size.
// The catch turns those into a message and status 1 instead of letting them reach the caller.
int Publish(const PublishOptions& options, std::ostream& out, std::ostream& err, bool progressBar)
{
    try {
        return Publisher(options, out, err, progressBar).Run();
    } catch (const std::exception& e) {
        err << "packforge publish: " << e.what() << "\n";
        return 1;
    }
}

// Returns 2 for bad arguments, 0 after showing the help, and otherwise the result of Publish, so
// scripts can tell a wrong call from a failed run. Help goes to out and errors go to err.
int RunPublish(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressBar)
{
    PublishOptions options;
    std::string error;
    bool help = false;
    if (!ParseArguments(args, options, error, help)) {
        err << "packforge publish: " << error << "\n(try 'packforge publish --help')\n";
        return 2;
    }
    // Checked before Publish because a request for help leaves options only partly filled, without
    // the two folders.
    if (help) {
        out << PublishHelp();
        return 0;
    }
    return Publish(options, out, err, progressBar);
}

} // namespace packforge
