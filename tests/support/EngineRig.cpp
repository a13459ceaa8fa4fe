/*
 * Drives single update steps or a whole run, and returns to the test once the window has caught
 * up. The steps pass the thread's own parts to the global functions of the same name, then wait on
 * the reporter. A whole run polls the thread up to a deadline, then drains the GUI queue. The free
 * functions at the end make list entries to match given content.
 */
#include "EngineRig.h"

#include "BatchDownload.h"
#include "LocalCheck.h"
#include "SelfReplace.h"
#include "platform/Digest.h"


#include <chrono>
#include <cstdio>
#include <thread>

EngineRig::EngineRig(std::u16string address, bool fullCheck, std::u16string gamePath)
{
    NewThread(std::move(address), fullCheck, std::move(gamePath));
}

EngineRig::~EngineRig()
{
    // The thread goes first, so that whatever it still posts is run by the drain while the window
    // and log exist. gui is destroyed after them, and its leftover jobs would reach a dead window.
    thread.reset();
    gui.Drain();
}

DownloadSettings EngineRig::Settings(std::u16string address, bool fullCheck, std::u16string gamePath)
{
    return window.RunSettings(std::move(address), fullCheck, std::move(gamePath));
}

void EngineRig::NewThread(std::u16string address, bool fullCheck, std::u16string gamePath)
{
    // Assignment alone would build the new thread before destroying the old one, leaving two at
    // once on the same window and savedTimestamp.
    thread.reset();
    thread = std::make_unique<TDownloaderThread>(true, Settings(std::move(address), fullCheck, std::move(gamePath)),
                                                 &savedTimestamp);
}

bool EngineRig::DownloadFiles(std::vector<File>& list)
{
    int64_t toFetch = 0;
    for (const File& entry : list)
        toFetch += entry.size;
    const DownloadSettings& p = thread->params;
    // The leading :: is needed: the plain name would find this member instead.
    const bool done = ::DownloadFiles(Report(), Receiver(), request, {p.address, p.gamePath, toFetch}, list);
    Report().Wait();
    return done;
}

int EngineRig::ReplaceSelf(const File& selfEntry, bool signedList)
{
    const int replaced = ::ReplaceSelf(Report(), Receiver(), request, thread->params.address, selfEntry, signedList);
    Report().Wait();
    return replaced;
}

int64_t EngineRig::CheckLocalFiles(std::vector<File>& list, bool quick, double saved, unsigned workers)
{
    const int64_t toFetch = ::CheckLocalFiles(Report(), *thread, list, quick, saved, workers);
    Report().Wait();
    return toFetch;
}

bool EngineRig::Run(const std::string& address, bool fullCheck, int seconds)
{
    // Each char becomes one UTF-16 unit, which is right for ASCII addresses only.
    NewThread(std::u16string(address.begin(), address.end()), fullCheck);
    return RunAndWait(seconds);
}

bool EngineRig::RunAndWait(int seconds)
{
    thread->Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!thread->Finished()) {
        // On a timeout the thread is left running and WaitFor is not called.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread->WaitFor();
    gui.Drain();
    return true;
}

std::vector<std::string> EngineRig::Texts() const
{
    std::vector<std::string> out;
    for (const auto& m : messages.Messages())
        out.push_back(m.text);
    return out;
}

std::vector<std::string> EngineRig::Captions() const
{
    std::vector<std::string> out;
    for (const auto& m : messages.Messages())
        out.push_back(m.caption);
    return out;
}

std::string Md5Hex(const std::string& content)
{
    platform::Md5Bytes digest{};
    platform::Md5Hash md5;
    md5.Start();
    md5.Add(content.data(), content.size());
    md5.Finish(digest);
    std::string hex;
    char pair[3];
    for (unsigned i = 0; i < digest.size(); ++i) {
        // Two digits even for small bytes: 10 gives "0a". pair has room for them and the closing
        // zero.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string Bzip2(const std::string& content)
{
    return CompressText(content, content.size(), 9, 0, 0);
}

File EntryFor(const std::u16string& path, const std::string& content, int64_t size)
{
    // The hash is of the plain content, the size that of the compressed object. 0 counts as a
    // given size; only a negative one is replaced.
    return File(false, false, path, Md5Hex(content), size >= 0 ? size : static_cast<int64_t>(Bzip2(content).size()),
                0.0);
}
