#pragma once
// Fonts registered for this process only (AddFontMemResourceEx), and the face each is asked for
// under: the string tables name a face ("Trajan Pro") that the font file may call otherwise, so
// the labels ask GDI for the file's own family name. GUI thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Registers the font file; false when GDI takes no font from it.
bool RegisterPrivateFont(std::span<const uint8_t> fontFile, const std::u16string& face);
// The family GDI knows a registered face by; the face itself when none was registered under it.
std::u16string GdiFace(const std::u16string& face);
// The Windows family name (name id 1) in an OpenType or TrueType file's name table.
std::optional<std::u16string> FontFamilyName(std::span<const uint8_t> fontFile);
