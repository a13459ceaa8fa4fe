#pragma once
// What the fuzz targets share: a quiet window for the update engine (the headless window, no
// second thread: without a dispatcher Synchronize runs in place), a message
// sink that drops every box, a scratch folder made once per process, and a way to make the
// running "executable" a file with a chosen resource bundle. One fuzz input at a time, one thread.
#include "HeadlessWindow.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

// Aborts with the text: libFuzzer reports the input as a crash.
[[noreturn]] void Fail(const char* what);
inline void Check(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

// Counts the boxes and forgets them.
class QuietMessages : public platform::IMessageSink
{
public:
    QuietMessages() { platform::SetMessageSink(this); }
    ~QuietMessages() override { platform::SetMessageSink(nullptr); }
    void Show(const std::u16string&, const std::u16string&, platform::MsgIcon) override { ++count; }
    size_t count = 0;
};

// The headless window, with no taskbar; without a dispatcher Synchronize runs in place.
struct QuietWindow : HeadlessWindow
{
    QuietWindow() { hasTaskbar = false; }
};

// A folder under the system's temporary folder, made on first use and removed at exit.
const std::filesystem::path& ScratchFolder();

// Writes a small image followed by a bundle holding these entries to a file in the scratch
// folder and makes it the running executable for the resource lookups.
void UseExecutableWith(const std::vector<platform::ResourceData>& entries);
// The same with the file's bytes given whole (image and bundle as they come).
void UseExecutableBytes(std::span<const uint8_t> bytes);

} // namespace fuzz
