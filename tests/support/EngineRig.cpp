#include "EngineRig.h"

#include "BatchDownload.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <thread>

std::vector<std::u16string> EnglishStrings()
{
    return {u"TrajanPro|Trajan Pro",
            u"Checking files, please wait...",
            u"Checking ",
            u"Could not update files",
            u"Downloading ",
            u"Extracting ",
            u"You may start the game",
            u"All files are up to date",
            u"Downloading updates list",
            u"Update Failed",
            u"Loading...",
            u"FILE IN USE!\n\nYour game is running or file is being used by a different application. Please close the "
            u"game first and try again!",
            u"Path is case-sensitive - try to correct it."};
}

EngineRig::EngineRig(std::u16string address, bool fullCheck, std::u16string gamePath) : log(&gui)
{
    strings.Assign(EnglishStrings());
    NewThread(std::move(address), fullCheck, std::move(gamePath));
}

EngineRig::~EngineRig()
{
    thread.reset();
    gui.Drain();
}

void EngineRig::NewThread(std::u16string address, bool fullCheck, std::u16string gamePath)
{
    thread.reset();
    DownloadSettings settings;
    settings.address = std::move(address);
    settings.gamePath = std::move(gamePath);
    settings.fullCheck = fullCheck;
    settings.statusLabel = &status;
    settings.transferLabel = &transfer;
    settings.speedLabel = &speed;
    settings.fileBar = &fileBar;
    settings.totalBar = &totalBar;
    settings.startButton = &startButton;
    settings.checkButton = &checkButton;
    settings.strings = &strings;
    thread = std::make_unique<TDownloaderThread>(true, settings, &taskbar, &savedTimestamp);
    thread->curl.reset(curl_easy_init());
}

bool EngineRig::RunAndWait(int seconds)
{
    thread->Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!thread->Finished()) {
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
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(content.data(), content.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned i = 0; i < length; ++i) {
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
    return File(false, false, path, Md5Hex(content), size >= 0 ? size : static_cast<int64_t>(Bzip2(content).size()),
                0.0);
}
