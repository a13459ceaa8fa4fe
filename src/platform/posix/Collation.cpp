#include "platform/Collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <memory>

namespace platform {
namespace {

struct CollatorClose
{
    void operator()(UCollator* c) const { ucol_close(c); }
};

// One collator for the process, opened for the user's locale; ucol_strcoll only reads it, so
// threads may share it.
const UCollator* PathCollator()
{
    static const std::unique_ptr<UCollator, CollatorClose> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The POSIX locale's tailoring orders by code point and makes case a primary difference;
        // the root order stands in for it.
        std::string locale = uloc_getDefault();
        if (locale.find("POSIX") != std::string::npos)
            locale.clear();
        UCollator* c = ucol_open(locale.c_str(), &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            c = ucol_open("", &status);
        }
        // Secondary strength: letters and accents count, case does not.
        ucol_setStrength(c, UCOL_SECONDARY);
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

std::string CaseFolded(std::string_view text)
{
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .foldCase()
        .toUTF8String(out);
    return out;
}

} // namespace platform
