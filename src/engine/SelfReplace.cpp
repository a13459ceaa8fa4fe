#include "SelfReplace.h"

#include "DownloaderThread.h"
#include "Transfer.h"
#include "UpdateScript.h"
#include "platform/Clock.h"
#include "platform/ErrorText.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ScriptRunner.h"

#include <exception>
#include <vector>

namespace {

constexpr char16_t kUnableCaption[] = u"Unable to download...";

void ShowCouldNotUpdate(TDownloaderThread* t)
{
    t->SetStatusIndex(3);
    t->status.SetStatusText(t->LangString(3));
    t->SyncApplyStatus();
}

int Fail(TDownloaderThread* t, const std::u16string& text)
{
    t->SetStatusIndex(3);
    platform::ShowMessage(text, kUnableCaption, platform::MsgIcon::Error);
    t->status.SetStatusText(t->LangString(3));
    t->SyncApplyStatus();
    return -1;
}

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
    std::array<uint8_t, 16> digest{};
    return platform::FileExists(newPath) && HashLocalFile(newPath, digest) && digest == selfEntry.hash;
}

// Leaves the transfer state as if no list existed: the list is local to ReplaceSelf.
class ListScope
{
public:
    ListScope(TDownloaderThread* t, std::vector<File>& list) : t(t) { t->currentFile = list.data(); }
    ~ListScope()
    {
        t->currentFile = nullptr;
        t->file.Close();
    }
    ListScope(const ListScope&) = delete;
    ListScope& operator=(const ListScope&) = delete;

private:
    TDownloaderThread* t;
};

} // namespace

std::u16string UpdateScriptName()
{
    return platform::NativeScriptForm() == platform::ScriptForm::PosixShell ? u"update.sh" : u"update.bat";
}

int ReplaceSelf(TDownloaderThread* t, File selfEntry)
{
    const std::u16string exePath = platform::ExecutablePath();
    std::array<uint8_t, 16> digest{};
    if (HashLocalFile(exePath, digest) && digest == selfEntry.hash)
        return 0;

    // Refused before anything is fetched: the script would carry these names as commands.
    const std::u16string exeName = platform::ExtractFileName(exePath);
    const std::u16string problem = ScriptProblem(exePath, exeName, selfEntry.path);
    if (!problem.empty())
        return Fail(t, selfEntry.path + u"\n\n" + problem);

    t->SetStatusIndex(-4);
    t->status.SetStatusText(StatusText(t->LangString(4), selfEntry.path));
    t->SyncApplyStatus();

    std::vector<File> list{selfEntry, File()};
    bool complete = false;
    CURLcode result = CURLE_OK;
    {
        ListScope scope(t, list);
        t->toFetch = selfEntry.size;
        t->hashMismatch = false;
        t->received = 0; // the first data opens the output, with the ".new" rule

        t->objectUrl = ObjectAddress(t->params.address, selfEntry.path, ObjectForm::UpdaterObject);
        CURL* handle = t->curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, t->objectUrl.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, t);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteFileData);
        LimitStall(handle);
        t->sampleTime = platform::QueryPerformanceCounter();
        result = curl_easy_perform(handle);
        // An empty or cut reply ends without error but leaves the entry unfinished and unchecked.
        complete = result == CURLE_OK && t->currentFile == &list[1];
        if (t->callbackError) {
            std::exception_ptr error = t->callbackError;
            t->callbackError = nullptr;
            std::rethrow_exception(error);
        }
    }
    if (result != CURLE_OK)
        return Fail(t, selfEntry.path);
    if (!complete)
        return Fail(t, selfEntry.path + u"\n\nThe reply ended before the whole file had arrived.");
    if (t->hashMismatch) {
        // "Hashes mismatch!" has been shown; the old launcher stays in use.
        ShowCouldNotUpdate(t);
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
        platform::FileHandle script;
        int error = 0;
        size_t written = 0;
        if (!script.Create(scriptPath, error) || !script.Write(text.data(), text.size(), written, error))
            return Fail(t, scriptPath + u"\n\n" + platform::ErrorText(error));
    }
    // Started from our own current folder: the script's relative names are the installation's.
    std::u16string startError;
    if (!platform::StartDetachedScript(scriptPath, u"", startError))
        return Fail(t, scriptPath + u"\n\n" + startError);

    t->curl.reset();
    platform::RequestTerminate();
    return 1;
}
