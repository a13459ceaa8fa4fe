#pragma once
// The order of file paths, and which two are one name, as the invariant locale sorts text with
// case ignored (the ICU root collator at secondary strength here, CompareStringEx with
// LOCALE_NAME_INVARIANT and NORM_IGNORECASE on Windows): the same for every player whatever the
// language of their system, and the same in the launcher and packforge. Also the case folding
// packforge uses to find names a case-blind file system takes as one. Any thread.
#include <string>
#include <string_view>

namespace platform {

// Negative, zero or positive as a sorts before, with or after b.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b);

// Bytes that compare (as plain bytes) as CompareIgnoringCase compares the paths: equal exactly
// when the paths are one name. For many names at once.
std::string SortKey(std::u16string_view path);

// UTF-8 text with every letter in the one case used to compare names.
std::string CaseFolded(std::string_view text);

} // namespace platform
