#include "RunHarness.h"

#include <chrono>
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

RunHarness::RunHarness()
{
    strings.Assign(EnglishStrings());
}

RunHarness::~RunHarness()
{
    thread.reset();
}

DownloadSettings RunHarness::Settings(const std::string& address, bool fullCheck)
{
    DownloadSettings s;
    s.address = std::u16string(address.begin(), address.end());
    s.gamePath = u"game.exe";
    s.fullCheck = fullCheck;
    s.statusLabel = &status;
    s.transferLabel = &transfer;
    s.speedLabel = &speed;
    s.fileBar = &fileBar;
    s.totalBar = &totalBar;
    s.startButton = &start;
    s.checkButton = &check;
    s.strings = &strings;
    return s;
}

bool RunHarness::Run(const std::string& address, bool fullCheck, int timeoutSeconds)
{
    thread.reset();
    thread = std::make_unique<TDownloaderThread>(true, Settings(address, fullCheck), &taskbar, &savedTimestamp);
    thread->Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!thread->Finished()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    gui.Drain();
    return true;
}
