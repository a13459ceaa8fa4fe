#pragma once
// The texts of the run's boxes that speak to the player in plain words, in the window's language.
// Update thread.
#include <cstdint>
#include <string>

class RunReporter;

enum class Notice
{
    NoRoom = 0,   // %1 needed, %2 free
    DiskFull = 1, // a write found the disk full
};

// The notice in the window's language, or in English when the launcher's string tables were
// written without it.
std::u16string NoticeText(const RunReporter& report, Notice notice);

// A size for a player: decimal units, rounded up (a need) or down (what is free) so that a need
// that does not fit never shows as one that does.
std::u16string DiskSizeText(uint64_t bytes, bool roundUp);

// The text with "%1" and "%2" replaced by the two arguments.
std::u16string FillNotice(const std::u16string& text, const std::u16string& first, const std::u16string& second);
