#pragma once
// The commands that write the launcher's resources into a copy of the launcher executable
// (settings, skin, strings, fonts) and the one that shows them (inspect). Each takes the
// arguments after its name and returns the exit status: 0 done, 1 failed, 2 wrong usage.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace packforge {

int RunSettings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunSkin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunStrings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunFonts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Shared helpers.
std::vector<uint8_t> ReadBinaryFile(const std::filesystem::path& path); // throws platform::Exception
bool IsHelp(const std::vector<std::string>& args);
// UTF-8 command-line text to UTF-16; false when it is not valid UTF-8.
bool ArgumentText(const std::string& utf8, std::u16string& text);

} // namespace packforge
