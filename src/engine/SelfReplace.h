#pragma once
// The launcher replacing itself when the manifest names a different executable: fetch the new
// one through the normal receiving path, verify it, write the replacement script into the
// installation folder, start it detached and ask the application to end. Runs on the update
// thread, between the manifest and the local check, before any checker thread exists.
#include "file_utils.h"

#include <string>

class FileReceiver;
class Request;
class RunReporter;

// The plain bytes a new launcher whose entry gives neither "size" nor "length" may decode to: a
// launcher is a few MiB, and an endless object stops here instead of filling the disk.
inline constexpr int64_t kUnsizedSelfCap = 64 << 20;

// 0: the running executable is current, the run goes on. 1: the replacement was started and the
// application is ending; the run must return at once. -1: nothing was replaced (the user has been
// told, status string 3 is shown); the run goes to its final steps. request is the run's shared
// transfer handle. signedList: the list was verified with the launcher's key, and a self entry
// without size and length is refused, since the publisher's tool always writes them.
int ReplaceSelf(RunReporter& report, FileReceiver& receiver, Request& request, const std::u16string& address,
                File selfEntry, bool signedList);

// "update.sh" or "update.bat", whichever the system runs.
std::u16string UpdateScriptName();
