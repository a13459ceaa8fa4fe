#pragma once
// The interface languages as the executable's string tables hold them: a block of strings from a
// base identifier (0, 100, ...), string 0 naming the font ("resource|face"); the font files in
// the executable's resources; and the status line's argument, found again in a shown line so
// that a language switch can carry it over. GUI thread.
#include <string>
#include <vector>

class IFormHost;

// Strings base, base + 1, ... up to the first empty one.
std::vector<std::u16string> LoadLanguageStrings(int base);

// Parts of a font entry "resource|face": the resource name (empty without "|") and the face
// (the whole entry without "|").
std::u16string FontResourcePart(const std::u16string& entry);
std::u16string FontFacePart(const std::u16string& entry);

// Registers the font file in the RCDATA resource name for this process, under face. A resource
// that is missing, empty or not a font ends the process with the "Failure" message (caption:
// the failing step) and status 1.
void LoadFontResource(IFormHost& host, const std::u16string& name, const std::u16string& face);

// Every language's font: entries 0, 100, 200, ... up to the first empty one.
void LoadFonts(IFormHost& host);

// The argument of a status line shown with templateText (composed by StatusText, or the template
// followed by the argument); empty when the line does not match.
std::u16string StatusArgument(const std::u16string& text, const std::u16string& templateText);
