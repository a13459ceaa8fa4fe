// The old launcher of the self-replacement test: one update run without a window, from the
// current folder, against the base address given as the only argument. Message boxes go to
// standard error. Exit status 0 when the run asked the application to end (the replacement
// started), 3 when it ended otherwise, 2 on a usage error.
#include "DownloaderThread.h"
#include "platform/HeadlessControls.h"
#include "platform/Process.h"
#include "platform/StringList.h"
#include "platform/Text.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BASE_ADDRESS\n", argv[0]);
        return 2;
    }
    platform::HeadlessLabel status, transfer, speed;
    platform::HeadlessBar fileBar, totalBar;
    platform::HeadlessButton start, check;
    platform::TStringList strings;
    strings.Assign({u"", u"Checking files, please wait...", u"Checking ", u"Could not update files", u"Downloading ",
                    u"Extracting ", u"You may start the game", u"All files are up to date", u"Downloading updates list",
                    u"Update Failed", u"Loading...", u"FILE IN USE!", u"Path"});

    DownloadSettings settings;
    settings.address = platform::FromUtf8(argv[1]);
    settings.gamePath = u"game.bin";
    settings.statusLabel = &status;
    settings.transferLabel = &transfer;
    settings.speedLabel = &speed;
    settings.fileBar = &fileBar;
    settings.totalBar = &totalBar;
    settings.startButton = &start;
    settings.checkButton = &check;
    settings.strings = &strings;

    platform::ITaskbarList3* taskbar = nullptr;
    double savedTimestamp = 0;
    {
        TDownloaderThread thread(true, settings, &taskbar, &savedTimestamp);
        thread.Start();
        thread.WaitFor();
    }
    return platform::TerminateRequested() ? 0 : 3;
}
