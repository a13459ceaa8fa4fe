// The old launcher of the self-replacement test: one update run without a window, from the
// current folder, against the base address given as the only argument. Message boxes go to
// standard error. Exit status 0 when the run asked the application to end (the replacement
// started), 3 when it ended otherwise, 2 on a usage error.
#include "DownloaderThread.h"
#include "platform/Process.h"
#include "platform/StringList.h"
#include "platform/Text.h"

#include <cstdio>

namespace {

class NullLabel : public platform::ILabel
{
public:
    void SetCaption(const std::u16string& c) override { caption = c; }
    std::u16string Caption() const override { return caption; }
    void SetVisible(bool v) override { visible = v; }
    bool Visible() const override { return visible; }
    int Tag() const override { return tag; }
    void SetTag(int t) override { tag = t; }

private:
    std::u16string caption;
    bool visible = false;
    int tag = 0;
};

class NullBar : public platform::IProgressBar
{
public:
    int64_t Position() const override { return position; }
    int64_t Max() const override { return max; }
    void SetPosition(int64_t p) override { position = p; }
    void SetMax(int64_t m) override { max = m; }

private:
    int64_t position = 0;
    int64_t max = 100;
};

class NullButton : public platform::IButton
{
public:
    void SetEnabled(bool e) override { enabled = e; }
    bool Enabled() const override { return enabled; }

private:
    bool enabled = true;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BASE_ADDRESS\n", argv[0]);
        return 2;
    }
    NullLabel status, transfer, speed;
    NullBar fileBar, totalBar;
    NullButton start, check;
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
