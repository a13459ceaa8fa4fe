#pragma once
// A Windows command line from an argument vector, quoted so that the C runtime's parser gives
// the same vector back.
#include <string>
#include <vector>

namespace platform::win32 {

std::wstring QuoteArgument(const std::wstring& argument);
std::wstring CommandLine(const std::vector<std::wstring>& argv);

} // namespace platform::win32
