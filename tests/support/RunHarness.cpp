/*
 * Runs a TDownloaderThread against the recording controls. Run replaces the previous thread, polls
 * the new one until it has finished, and then drains the GUI thread before the test looks at the
 * results.
 */
#include "RunHarness.h"

#include <chrono>
#include <thread>

// EnglishStrings() is defined with EngineRig.

RunHarness::RunHarness()
{
    strings.Assign(EnglishStrings());
}

RunHarness::~RunHarness()
{
    // The thread member is declared first and would be destroyed last, after the controls its
    // settings point to, so it has to go here.
    thread.reset();
}

DownloadSettings RunHarness::Settings(const std::string& address, bool fullCheck)
{
    DownloadSettings s;
    // Widens byte by byte, which is right for ASCII addresses only.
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
        // On a timeout the thread is kept, still running, and the GUI thread is not drained.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    gui.Drain();
    return true;
}
