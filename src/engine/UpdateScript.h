#pragma once
// The script that swaps in a new launcher once the running one has ended: its text for the
// POSIX shell (update.sh) and for the Windows command interpreter (update.bat), and the check
// that a path can be written into either without changing what the script does.
// Pure functions; called on the update thread by the self-replacement step.
#include <cstdint>
#include <string>
#include <string_view>

struct UpdateScriptInput
{
    uint64_t processId = 0;  // the running launcher, ended by the script if still alive
    std::u16string exeName;  // file name of the running executable, without folder
    std::u16string selfPath; // the manifest's path of the launcher, "\" between folders
    bool renameNew = false;  // "<selfPath>.new" is to be renamed to "<selfPath>"
};

// Why a name cannot be put into the script safely, or empty when it can. Refused: quotes of
// either kind, "%" and "!" (expanded by the command interpreter even inside quotes), line
// breaks and every other control character, ":" (drives, alternate streams), unpaired
// surrogates, a leading "-", and the empty name.
std::u16string ScriptNameProblem(std::u16string_view name);
// The same for the manifest's path of the launcher, which must also stay inside the
// installation folder and name a file other than the script itself.
std::u16string ScriptSelfPathProblem(std::u16string_view path, std::u16string_view scriptName);

// update.sh: gives the old process a moment to end, ends it if it still runs and waits
// (bounded) until it is gone; then deletes the old executable, renames the new one into place,
// sets its run bit, starts it in the background from the working directory and deletes itself.
// Names are single-quoted; the input must have passed the checks above.
std::string UpdateShText(const UpdateScriptInput& input);

// update.bat: CR LF after each line, UTF-8 (code page 65001).
std::string UpdateBatText(const UpdateScriptInput& input);
