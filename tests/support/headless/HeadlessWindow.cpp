/*
 * Stands in for a visible window by storing what an update run sets and describing each change as
 * text. The setters for labels, bars and buttons change the field first and then call Record, so a
 * recorder that looks at the window sees the new value. Taskbar calls store nothing and only make
 * events. The texts come from the strings file and fill two lists at construction.
 */
#include "HeadlessWindow.h"

#include "StringsFile.h"
#include "platform/Text.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

const char* Name(RunLabel label)
{
    switch (label) {
    case RunLabel::Status:
        return "status";
    case RunLabel::Transfer:
        return "transfer";
    default:
        return "speed";
    }
}

const char* Name(RunBar bar)
{
    return bar == RunBar::File ? "file" : "total";
}

} // namespace

// Takes consecutive ids only: with base 0 and entries 0, 1, 3 it returns two strings, because the
// third entry is compared with 2. File order matters too: an id met before its turn is passed
// over.
std::vector<std::u16string> EnglishStrings(uint32_t base)
{
    // Parsed on the first call and shared by later ones; if reading throws, the next call tries
    // again.
    static const std::vector<packforge::StringsFileEntry> entries = [] {
        const std::string path = LAUNCHER_SOURCE_DIR "/assets/strings.txt";
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + path);
        std::stringstream content;
        content << in.rdbuf();
        return packforge::ParseStringsFile(content.str(), path);
    }();
    std::vector<std::u16string> english;
    for (const auto& entry : entries)
        if (entry.id == base + english.size())
            english.push_back(entry.text);
    return english;
}

HeadlessWindow::HeadlessWindow() : HeadlessWindow(nullptr) {}

// In the body the name recorder means the moved-from parameter, not the member.
HeadlessWindow::HeadlessWindow(Recorder recorder) : recorder(std::move(recorder))
{
    strings.Assign(EnglishStrings());
    notices.Assign(EnglishStrings(kNoticeStrings));
}

DownloadSettings HeadlessWindow::RunSettings(std::u16string address, bool fullCheck, std::u16string gamePath)
{
    DownloadSettings settings;
    settings.address = std::move(address);
    settings.gamePath = std::move(gamePath);
    settings.fullCheck = fullCheck;
    // The settings point back to this window, so it has to outlive the run that uses them.
    settings.window = this;
    return settings;
}

HeadlessWindow::Label& HeadlessWindow::Of(RunLabel label)
{
    return label == RunLabel::Status ? status : label == RunLabel::Transfer ? transfer : speed;
}

HeadlessWindow::Bar& HeadlessWindow::Of(RunBar bar)
{
    return bar == RunBar::File ? fileBar : totalBar;
}

template <typename MakeEvent>
void HeadlessWindow::Record(MakeEvent makeEvent) const
{
    // The benchmark records nothing: no text is made for it.
    if (recorder)
        recorder(makeEvent());
}

void HeadlessWindow::SetStatusIndex(int index)
{
    status.tag = index;
    Record([&] { return "status.tag=" + std::to_string(index); });
}

void HeadlessWindow::SetCaption(RunLabel label, const std::u16string& text)
{
    Of(label).caption = text;
    Record([&] { return std::string(Name(label)) + ".caption=" + platform::ToUtf8(text); });
}

void HeadlessWindow::SetLabelVisible(RunLabel label, bool visible)
{
    Of(label).visible = visible;
    Record([&] { return std::string(Name(label)) + ".visible=" + (visible ? "1" : "0"); });
}

void HeadlessWindow::SetBarPosition(RunBar bar, int64_t position)
{
    Of(bar).position = position;
    Record([&] { return std::string(Name(bar)) + ".position=" + std::to_string(position); });
}

void HeadlessWindow::SetBarMax(RunBar bar, int64_t max)
{
    Of(bar).max = max;
    Record([&] { return std::string(Name(bar)) + ".max=" + std::to_string(max); });
}

int64_t HeadlessWindow::BarMax(RunBar bar) const
{
    // Of is not const and cannot be called here, so the choice is repeated.
    return bar == RunBar::File ? fileBar.max : totalBar.max;
}

void HeadlessWindow::SetButtonsEnabled(bool enabled)
{
    start.enabled = enabled;
    Record([&] { return std::string("start.enabled=") + (enabled ? "1" : "0"); });
    check.enabled = enabled;
    Record([&] { return std::string("check.enabled=") + (enabled ? "1" : "0"); });
}

void HeadlessWindow::SetTaskbarState(TaskbarState state)
{
    // Normal is reported as 2 and every other state as 0; without a taskbar there is no event.
    if (hasTaskbar)
        Record([&] { return "taskbar.state=" + std::to_string(state == TaskbarState::Normal ? 2 : 0); });
}

void HeadlessWindow::SetTaskbarValue(uint64_t completed, uint64_t total)
{
    if (hasTaskbar)
        Record([&] { return "taskbar.value=" + std::to_string(completed) + "/" + std::to_string(total); });
}

std::u16string HeadlessWindow::LangString(int n) const
{
    // The notices are numbered from 0 in their own list, so n equal to kNoticeStrings looks up
    // index 0 there.
    return n < kNoticeStrings ? strings.Get(n) : notices.Find(n - kNoticeStrings);
}
