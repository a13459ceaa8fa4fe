#include "platform/Collation.h"

#include <unicode/ucol.h>
#include <unicode/unistr.h>

#include <memory>

namespace platform {
namespace {

struct CollatorClose
{
    void operator()(UCollator* c) const { ucol_close(c); }
};

// One collator for the process, of the root (invariant) locale: every player's launcher, and
// packforge, order names and find them equal alike, whatever the language of their system.
// ucol_strcoll only reads it, so threads may share it.
const UCollator* PathCollator()
{
    static const std::unique_ptr<UCollator, CollatorClose> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open("", &status);
        // Secondary strength: letters and accents count, case does not.
        ucol_setStrength(c, UCOL_SECONDARY);
        // Canonically equivalent texts (composed and decomposed accents) are one name.
        ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        return std::unique_ptr<UCollator, CollatorClose>(c);
    }();
    return collator.get();
}

} // namespace

int CompareIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return ucol_strcoll(PathCollator(), reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                        reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
}

std::string SortKey(std::u16string_view path)
{
    const auto* text = reinterpret_cast<const UChar*>(path.data());
    const auto length = static_cast<int32_t>(path.size());
    std::string key(64, '\0');
    for (;;) {
        const int32_t needed = ucol_getSortKey(PathCollator(), text, length, reinterpret_cast<uint8_t*>(key.data()),
                                               static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            key.resize(needed > 0 ? static_cast<size_t>(needed - 1) : 0); // without the closing 0
            return key;
        }
        key.resize(static_cast<size_t>(needed));
    }
}

std::string CaseFolded(std::string_view text)
{
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .foldCase()
        .toUTF8String(out);
    return out;
}

} // namespace platform
