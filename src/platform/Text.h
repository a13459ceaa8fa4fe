#pragma once
// Plain UTF-8 <-> UTF-16 conversions for the platform's own use (file names, messages).
// Ill-formed input is replaced, never rejected. The engine's fixed-size converters with their
// warnings are a different thing and live in the engine.
#include <string>
#include <string_view>

namespace platform {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
// The 8-bit code page of the system: here UTF-8 passes through unchanged, byte for byte, and
// any byte that is not part of valid UTF-8 becomes the code point of the same value.
std::u16string FromAnsi(std::string_view bytes);
std::string ToAnsi(std::u16string_view text);

} // namespace platform
