// The old launcher of the self-replacement test: one update run without a window, from the
// current folder, against the base address given as the only argument. Message boxes go to
// standard error. Exit status 0 when the run asked the application to end (the replacement
// started), 3 when it ended otherwise, 2 on a usage error.
#include "DownloaderThread.h"
#include "HeadlessWindow.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BASE_ADDRESS\n", argv[0]);
        return 2;
    }
    HeadlessWindow window;
    window.hasTaskbar = false;
    double savedTimestamp = 0;
    {
        TDownloaderThread thread(true, window.RunSettings(platform::FromUtf8(argv[1]), false, u"game.bin"),
                                 &savedTimestamp);
        thread.Start();
        thread.WaitFor();
    }
    return platform::TerminateRequested() ? 0 : 3;
}
