#pragma once
// The launcher's settings: a resource of six length-prefixed UTF-16 records, scrambled with a
// fixed 512-byte table that the publisher's tool shares. Settings reads them on the GUI thread at
// start; EncodeSettings/DecodeSettings are the format for the tool and for tests.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr uint32_t kSettingsResourceId = 64832;

// stored byte i = plain byte i XOR kSettingsTable[i % 512]; the same XOR unscrambles.
extern const std::array<uint8_t, 512> kSettingsTable;
void ScrambleSettings(std::span<uint8_t> bytes);

// The records in stored order: spare text, address, shortcut name, no-shortcut flag text,
// spare flag text, game path.
using SettingsRecords = std::array<std::u16string, 6>;

// Stored (scrambled) bytes for the records; throws platform::Exception for a record longer than
// 65,535 code units.
std::vector<uint8_t> EncodeSettings(const SettingsRecords& records);
// The records from stored bytes; nullopt when the content ends before the sixth record is
// complete. Bytes behind the sixth record are ignored.
std::optional<SettingsRecords> DecodeSettings(std::span<const uint8_t> stored);
// A flag record is false only when its text is exactly "0".
bool SettingsFlag(const std::u16string& text);

struct Settings
{
    std::u16string spareText;
    std::u16string address;
    std::u16string shortcutName;
    std::u16string gamePath;
    bool noShortcut = false;
    bool spareFlag = false;
    std::array<uint32_t, 2> savedTimestamp{}; // low half, high half

    // Reads the RCDATA resource resourceId of the running executable. When it is missing or
    // ends early: the "No settings" message box, then platform::Exception "No resource!".
    Settings(uint32_t resourceId, uint32_t timestampLow, uint32_t timestampHigh);
};
