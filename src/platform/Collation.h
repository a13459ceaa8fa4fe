#pragma once
// The order of file paths as the user's locale sorts text with case ignored (the ICU collator at
// secondary strength here, CompareStringEx with NORM_IGNORECASE on Windows), and the case folding
// the publisher's tool uses to find names that differ only in case. Any thread.
#include <string>
#include <string_view>

namespace platform {

// Negative, zero or positive as a sorts before, with or after b.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b);

// UTF-8 text with every letter in the one case used to compare names.
std::string CaseFolded(std::string_view text);

} // namespace platform
