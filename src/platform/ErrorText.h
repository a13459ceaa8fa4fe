#pragma once
// The system's description of an error code from the file functions (errno here). Any thread.
#include <string>

namespace platform {

std::u16string ErrorText(int code);

} // namespace platform
