#include "../ErrorText.h"

#include "../Text.h"

#include <cstring>

namespace platform {

std::u16string ErrorText(int code)
{
    char buffer[256];
    // The GNU variant returns a pointer that may or may not be the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return FromUtf8(text);
}

} // namespace platform
