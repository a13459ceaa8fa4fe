#include "SelfReplace.h"

#include "LocalHash.h"
#include "ObjectAddress.h"
#include "Receiver.h"
#include "Reporter.h"
#include "Request.h"
#include "SpaceCheck.h"
#include "UpdateScript.h"
#include "platform/ErrorText.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ScriptRunner.h"

#include <exception>
#include <vector>

namespace {

// Why the script could not name the running executable or the self path, or empty.
std::u16string ScriptProblem(const std::u16string& exePath, const std::u16string& exeName,
                             const std::u16string& selfPath)
{
    std::u16string problem = ScriptSelfPathProblem(selfPath, UpdateScriptName());
    if (!problem.empty())
        return u"The launcher cannot replace itself under this path: " + problem + u".";
    // A name that the folder split does not give back whole (a "\" or ":" in a POSIX file name)
    // would make the script delete some other file.
    problem = platform::ExecutableFolder() + exeName == exePath ? ScriptNameProblem(exeName)
                                                                : u"it cannot be split from its folder";
    if (!problem.empty())
        return u"The launcher's own file name cannot be used in the update script: " + problem + u".";
    return {};
}

// A "<path>.new" is put in place only when it is the verified new launcher: a leftover of an
// earlier attempt that differs would otherwise replace the file just fetched and run unchecked.
bool NewFileIsVerified(const File& selfEntry)
{
    const std::u16string newPath = selfEntry.path + u".new";
    Md5Value digest{};
    return platform::InstalledFileExists(newPath) && HashLocalFile(newPath, digest) && digest == selfEntry.hash;
}

// Leaves the receiver as if no list existed: the list is local to ReplaceSelf.
class ListScope
{
public:
    ListScope(FileReceiver& receiver, std::vector<File>& list, int64_t toFetch) : receiver(receiver)
    {
        receiver.Begin(list.data(), toFetch);
    }
    ~ListScope() { receiver.End(); }
    ListScope(const ListScope&) = delete;
    ListScope& operator=(const ListScope&) = delete;

private:
    FileReceiver& receiver;
};

} // namespace

std::u16string UpdateScriptName()
{
    return platform::NativeScriptForm() == platform::ScriptForm::PosixShell ? u"update.sh" : u"update.bat";
}

int ReplaceSelf(RunReporter& report, FileReceiver& receiver, Request& request, const std::u16string& address,
                File selfEntry, bool signedList)
{
    const std::u16string exePath = platform::ExecutablePath();
    Md5Value digest{};
    if (HashLocalFile(exePath, digest) && digest == selfEntry.hash)
        return 0;

    // Refused before anything is fetched: the script would carry these names as commands.
    const std::u16string exeName = platform::ExtractFileName(exePath);
    const std::u16string problem = ScriptProblem(exePath, exeName, selfEntry.path);
    if (!problem.empty()) {
        report.Fail(selfEntry.path + u"\n\n" + problem);
        return -1;
    }

    if (selfEntry.size < 0 && selfEntry.length < 0) {
        if (signedList) {
            report.Fail(selfEntry.path +
                        u"\n\nThe signed update list gives neither the size nor the length of the new launcher, "
                        u"so there is no bound to fetch it within. Nothing was changed.");
            return -1;
        }
        selfEntry.length = kUnsizedSelfCap;
    }
    // The new launcher goes beside the running one (the ".new" rule) or to its own path.
    const std::u16string target = selfEntry.path == exeName ? selfEntry.path + u".new" : selfEntry.path;
    if (!EnoughSpace(report, {{target, selfEntry.length, selfEntry.size}}))
        return -1;

    report.SetStatus(-4, selfEntry.path);
    report.Apply();

    std::vector<File> list{selfEntry, File()};
    bool complete = false;
    RequestResult result;
    {
        // The first data opens the output, with the ".new" rule.
        ListScope scope(receiver, list, selfEntry.size);
        report.StartSampling();
        result = request.Get(ObjectAddress(address, selfEntry.path, ObjectForm::UpdaterObject),
                             [&receiver](const char* data, size_t size) { return receiver.WriteFileData(data, size); });
        // An empty or cut reply ends without error but leaves the entry unfinished and unchecked.
        complete = result.ok && receiver.currentFile == &list[1];
    }
    if (!result.ok) {
        report.Fail(selfEntry.path);
        return -1;
    }
    if (!complete) {
        report.Fail(selfEntry.path + u"\n\nThe reply ended before the whole file had arrived.");
        return -1;
    }
    if (receiver.HashMismatch()) {
        // "Hashes mismatch!" has been shown; the old launcher stays in use.
        report.Fail(std::nullopt);
        return -1;
    }

    const platform::ScriptForm form = platform::NativeScriptForm();
    UpdateScriptInput input;
    input.processId = platform::CurrentProcessId();
    input.exeName = exeName;
    input.selfPath = selfEntry.path;
    input.renameNew = NewFileIsVerified(selfEntry);
    const std::string text = form == platform::ScriptForm::PosixShell ? UpdateShText(input) : UpdateBatText(input);

    const std::u16string scriptPath = platform::ExecutableFolder() + UpdateScriptName();
    {
        platform::StagedFile script;
        int error = 0;
        size_t written = 0;
        if (!script.Create(scriptPath, error) || !script.Write(text.data(), text.size(), written, error) ||
            !script.Commit(error)) {
            report.Fail(scriptPath + u"\n\n" + platform::FileErrorText(error));
            return -1;
        }
    }
    // Started from our own current folder: the script's relative names are the installation's.
    std::u16string startError;
    if (!platform::StartDetachedScript(scriptPath, u"", startError)) {
        report.Fail(scriptPath + u"\n\n" + startError);
        return -1;
    }

    platform::RequestTerminate();
    return 1;
}
