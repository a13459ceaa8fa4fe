#pragma once
// The window changes an update run collects, and the procedures that show them. The setters run
// on the update thread only; the reporter hands the changes to the GUI thread merged into a record
// of its own, under its lock, and ApplyStatus and ApplyButtons run there.
#include "RunWindow.h"

#include <cstdint>
#include <string>

struct PendingStatus
{
    int64_t filePosition = 0;
    int64_t fileMax = 0;
    int64_t totalPosition = 0;
    int64_t totalMax = 0;
    std::u16string statusText;
    std::u16string transferText;
    std::u16string speedText;

    bool filePositionChanged = false;
    bool totalPositionChanged = false;
    bool fileMaxChanged = false;
    bool totalMaxChanged = false;
    bool statusTextChanged = false;
    bool transferTextChanged = false;
    bool speedTextChanged = false;

    PendingStatus& SetFilePosition(int64_t v);
    PendingStatus& SetFileMax(int64_t v);
    PendingStatus& SetTotalPosition(int64_t v);
    PendingStatus& SetTotalMax(int64_t v);
    PendingStatus& SetStatusText(std::u16string s);
    PendingStatus& SetTransferText(std::u16string s);
    PendingStatus& SetSpeedText(std::u16string s);
};

// GUI thread: shows the changed members in their fixed order and clears their flags. The taskbar
// follows the whole-run bar with the values the bar has at that moment.
void ApplyStatus(PendingStatus& status, IRunWindow& window);
// Moves the changed members of from into into (a later value replaces an earlier one) and clears
// from's flags. Either thread, while the caller keeps both records to itself.
void MergeStatus(PendingStatus& from, PendingStatus& into);
// GUI thread: Start and Full check usable once the run has finished.
void ApplyButtons(IRunWindow& window, bool finished);
// The status line of a status that carries an argument (a file name): where the template marks a
// place with "%s" the argument goes there, otherwise it follows the template. The window composes
// the line the same way after a language switch.
std::u16string StatusText(const std::u16string& templateText, const std::u16string& argument);
