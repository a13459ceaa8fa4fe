#pragma once
// `packforge publish GAME_DIR OUT_DIR`: turns a game folder into what the update server hands out
// (one .bz2 object per file, or .zst with --codec zstd, files.xml, download.php). Runs on the calling thread and
// spreads the hashing and compression over worker threads of its own.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace packforge {

struct PublishOptions
{
    std::filesystem::path gameDir;
    std::filesystem::path outDir;
    std::optional<std::filesystem::path> self; // the launcher executable
    std::vector<std::string> critical;         // patterns
    std::vector<std::string> once;             // patterns
    unsigned jobs = 0;                         // worker threads; 0: one per processor
    bool force = false;                        // compress every file, even when its object is current
    std::optional<std::filesystem::path> sign; // secret key file: files.xml gets a serial and files.xml.sig
    bool zstd = false;                         // --codec zstd: zstd objects (.zst), but the launcher's own
    int level = 0;                             // of the codec; 0: its default
    bool changeKey = false;                    // --self may hold no key, or another one, than --sign's
    unsigned patchVersions = 3;                // patches from the last N publications in outDir; 0: none
};

// The command with its arguments (those after "publish"). The summary goes to out; notes, errors
// and the progress bar (drawn in place when progressBar is set) to err. Returns the exit status:
// 0 done, 1 failed (nothing of this run is served), 2 bad arguments.
int RunPublish(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressBar);

int Publish(const PublishOptions& options, std::ostream& out, std::ostream& err, bool progressBar);

std::string PublishHelp();

} // namespace packforge
