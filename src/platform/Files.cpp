/*
 * Handles paths and names as text: splits them, checks them against Windows' naming rules, builds
 * and recognises temporary names, and words errors. No file is opened here. ExtractFileName cuts
 * off exactly what ExtractFilePath returns, so the two parts always join to the original path.
 * TemporaryName and IsTemporaryName share one suffix and must change together.
 */
#include "Files.h"

#include "ErrorText.h"
#include "Process.h"
#include "Text.h"

namespace platform {

std::u16string ExtractFilePath(const std::u16string& path)
{
    // The colon counts as a separator, so "C:a.txt" splits into "C:" and "a.txt".
    size_t pos = path.find_last_of(u"\\/:");
    return pos == std::u16string::npos ? std::u16string() : path.substr(0, pos + 1);
}

std::u16string ExtractFileName(const std::u16string& path)
{
    return path.substr(ExtractFilePath(path).size());
}

namespace {

constexpr std::u16string_view kTemporarySuffix = u".launcher-part";

// Changes ASCII letters only, which is enough to compare with the device names.
char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The part before the first dot, without the spaces before it, is what Windows compares with
// its device names: "con.txt" and "CON .log" are the console.
bool IsDeviceName(std::u16string_view name)
{
    std::u16string base(name.substr(0, name.find(u'.')));
    while (!base.empty() && base.back() == u' ')
        base.pop_back();
    for (char16_t& c : base)
        c = Upper(c);
    for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
        if (base == device)
            return true;
    // COM1 to COM9 and LPT1 to LPT9, and with the superscript digits Windows also takes.
    if (base.size() == 4 && (base.starts_with(u"COM") || base.starts_with(u"LPT")))
        return (base[3] >= u'1' && base[3] <= u'9') || base[3] == u'\u00B9' || base[3] == u'\u00B2' ||
               base[3] == u'\u00B3';
    return false;
}

} // namespace

std::u16string WindowsNameProblem(std::u16string_view path)
{
    size_t start = 0;
    // A path ending in a separator gives one last empty name, which passes every check; start then
    // moves past the size and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
            end = path.size();
        const std::u16string_view name = path.substr(start, end - start);
        std::u16string shown(1, u'"');
        shown.append(name).push_back(u'"');
        for (char16_t c : name)
            if (c < 0x20 || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos)
                return shown + u" holds a character Windows does not allow in a name";
        // This also reports the folder steps "." and "..".
        if (!name.empty() && (name.back() == u'.' || name.back() == u' '))
            return shown + u" ends in a dot or a space, which Windows drops";
        if (IsDeviceName(name))
            return shown + u" is a device name on Windows";
        start = end + 1;
    }
    return {};
}

std::u16string TemporaryName(const std::u16string& name)
{
    // For "data.bin" in process 42 this gives ".data.bin.42.launcher-part".
    return u"." + name + u"." + FromUtf8(std::to_string(CurrentProcessId())) + std::u16string(kTemporarySuffix);
}

bool IsTemporaryName(std::u16string_view name)
{
    // At least one character must stand between the leading dot and the suffix: ".a.launcher-part"
    // passes, "..launcher-part" does not.
    return name.size() > kTemporarySuffix.size() + 1 && name[0] == u'.' && name.ends_with(kTemporarySuffix);
}

std::u16string FileErrorText(int error)
{
    // Not a system error code, so it must be caught before ErrorText is asked.
    if (error == kRefusedTarget)
        return u"It is a link, lies behind a link, or is not a regular file; the launcher does not write through it.";
    return ErrorText(error);
}

} // namespace platform
