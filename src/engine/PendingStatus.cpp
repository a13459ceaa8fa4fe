/*
 * Collects window changes and shows them later. Each setter stores a value and raises its flag,
 * MergeStatus carries flagged values from one record to another, and ApplyStatus sends them to the
 * window and lowers the flags. A value whose flag is down is never shown or merged, so writing a
 * member directly has no effect on the window.
 */
#include "PendingStatus.h"

#include <utility>

// The flag goes up even when the value is the same as before. Returning the record lets calls be
// chained, as with the other setters.
PendingStatus& PendingStatus::SetFilePosition(int64_t v)
{
    filePosition = v;
    filePositionChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetFileMax(int64_t v)
{
    fileMax = v;
    fileMaxChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetTotalPosition(int64_t v)
{
    totalPosition = v;
    totalPositionChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetTotalMax(int64_t v)
{
    totalMax = v;
    totalMaxChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetStatusText(std::u16string s)
{
    statusText = std::move(s);
    statusTextChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetTransferText(std::u16string s)
{
    transferText = std::move(s);
    transferTextChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetSpeedText(std::u16string s)
{
    speedText = std::move(s);
    speedTextChanged = true;
    return *this;
}

void ApplyStatus(PendingStatus& s, IRunWindow& window)
{
    if (s.filePositionChanged) {
        window.SetBarPosition(RunBar::File, s.filePosition);
        s.filePositionChanged = false;
    }
    if (s.fileMaxChanged) {
        window.SetBarMax(RunBar::File, s.fileMax);
        s.fileMaxChanged = false;
    }
    if (s.totalPositionChanged) {
        // The position goes out before a new maximum. With an old maximum of 100, position 0 and a
        // new maximum of 500, the taskbar gets 0 of 100 and hears of 500 only with the next
        // position.
        window.SetBarPosition(RunBar::Total, s.totalPosition);
        // The maximum is still the old one here.
        window.SetTaskbarValue(static_cast<uint64_t>(s.totalPosition),
                               static_cast<uint64_t>(window.BarMax(RunBar::Total)));
        s.totalPositionChanged = false;
    }
    if (s.totalMaxChanged) {
        window.SetBarMax(RunBar::Total, s.totalMax);
        s.totalMaxChanged = false;
    }
    if (s.statusTextChanged) {
        window.SetCaption(RunLabel::Status, s.statusText);
        s.statusTextChanged = false;
    }
    if (s.transferTextChanged) {
        window.SetCaption(RunLabel::Transfer, s.transferText);
        s.transferTextChanged = false;
    }
    if (s.speedTextChanged) {
        window.SetCaption(RunLabel::Speed, s.speedText);
        s.speedTextChanged = false;
    }
}

// The exchange reads and lowers the flag in one step, and the setter raises it in the other
// record. If into has 10 waiting, a flagged 25 replaces it, while an unflagged member leaves the
// 10 to be shown.
void MergeStatus(PendingStatus& from, PendingStatus& into)
{
    if (std::exchange(from.filePositionChanged, false))
        into.SetFilePosition(from.filePosition);
    if (std::exchange(from.fileMaxChanged, false))
        into.SetFileMax(from.fileMax);
    if (std::exchange(from.totalPositionChanged, false))
        into.SetTotalPosition(from.totalPosition);
    if (std::exchange(from.totalMaxChanged, false))
        into.SetTotalMax(from.totalMax);
    if (std::exchange(from.statusTextChanged, false))
        into.SetStatusText(from.statusText);
    if (std::exchange(from.transferTextChanged, false))
        into.SetTransferText(from.transferText);
    if (std::exchange(from.speedTextChanged, false))
        into.SetSpeedText(from.speedText);
}

void ApplyButtons(IRunWindow& window, bool finished)
{
    window.SetButtonsEnabled(finished);
}

// "Loading %s now" with "a.dat" gives "Loading a.dat now"; "Loading " without a mark gives
// "Loading a.dat". Only the first mark is filled, and a "%s" inside the argument stays as it is.
std::u16string StatusText(const std::u16string& templateText, const std::u16string& argument)
{
    const size_t mark = templateText.find(u"%s");
    if (mark == std::u16string::npos)
        return templateText + argument;
    return templateText.substr(0, mark) + argument + templateText.substr(mark + 2);
}
