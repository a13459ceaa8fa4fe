/*
 * Builds the texts of the player's notices. NoticeText picks a template, DiskSizeText turns byte
 * counts into short sizes, and FillNotice puts such texts in place of the template's markers.
 */
#include "Notices.h"

#include "Reporter.h"
#include "RunWindow.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdio>

namespace {

// As in the string tables at kNoticeStrings and on, for tables written before they held these.
constexpr const char16_t* kEnglish[] = {
    u"There is not enough free space on the disk.\n\nThe update needs %1 and the disk has only %2 free. Please make "
    u"room on the disk, then press Full check.",
    u"The disk is full.\n\nPlease make room on the disk, then start the launcher again.",
};

} // namespace

std::u16string NoticeText(const RunReporter& report, Notice notice)
{
    // The enum's value is both the offset from kNoticeStrings and the index into kEnglish, so all
    // three must keep the same order.
    const int n = static_cast<int>(notice);
    std::u16string text = report.LangString(kNoticeStrings + n);
    return text.empty() ? kEnglish[n] : text;
}

std::u16string DiskSizeText(uint64_t bytes, bool roundUp)
{
    struct Unit
    {
        double size;
        int decimals;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{1e9, 2, "GB"}, {1e6, 1, "MB"}, {1e3, 0, "KB"}};
    Unit unit{1, 0, "bytes"};
    // Largest unit first, so the first that fits wins; below 1000 the count stays in bytes.
    for (const Unit& u : kUnits)
        if (static_cast<double>(bytes) >= u.size) {
            unit = u;
            break;
        }
    // Rounds at the last decimal shown: 1,234,567,890 bytes scale to 123.46 hundredths of a GB,
    // giving 1.24 GB up and 1.23 GB down.
    const double scale = std::pow(10.0, unit.decimals);
    const double scaled = static_cast<double>(bytes) / unit.size * scale;
    const double value = (roundUp ? std::ceil(scaled) : std::floor(scaled)) / scale;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", unit.decimals, value, unit.name);
    return platform::FromUtf8(text);
}

std::u16string FillNotice(const std::u16string& text, const std::u16string& first, const std::u16string& second)
{
    // One pass, so that an argument holding "%2" is not filled again.
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" before anything else, or at the very end, is copied as it is.
        if (text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
            out += text[i + 1] == u'1' ? first : second;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
