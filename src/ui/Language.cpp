/*
 * Loads a language's strings and the fonts by identifier, and picks the argument back out of a
 * shown status line. LoadFonts reads each font entry, splits it at the bar and passes both parts
 * to LoadFontResource, where a failure ends the process. An empty string is the end mark for both
 * loading loops.
 */
#include "Language.h"

#include "FormHost.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Resources.h"

#include <cstdint>

namespace {

[[noreturn]] void FontFailure(const std::u16string& step)
{
    platform::ShowMessage(u"Failure", step, platform::MsgIcon::Error);
    platform::RequestTerminate();
    platform::ExitProcess(1);
}

} // namespace

std::vector<std::u16string> LoadLanguageStrings(int base)
{
    std::vector<std::u16string> strings;
    // Index n in the result is identifier base + n, so a gap in the table cuts off the strings
    // behind it.
    for (int id = base;; ++id) {
        std::u16string s = platform::LoadStr(static_cast<uint32_t>(id));
        if (s.empty())
            return strings;
        strings.push_back(std::move(s));
    }
}

std::u16string FontResourcePart(const std::u16string& entry)
{
    const size_t bar = entry.find(u'|');
    return bar == std::u16string::npos ? std::u16string() : entry.substr(0, bar);
}

std::u16string FontFacePart(const std::u16string& entry)
{
    const size_t bar = entry.find(u'|');
    return bar == std::u16string::npos ? entry : entry.substr(bar + 1);
}

void LoadFontResource(IFormHost& host, const std::u16string& name, const std::u16string& face)
{
    const auto data = platform::LoadResourceData(platform::ResourceType::RcData, std::u16string_view(name));
    if (!data)
        FontFailure(u"FindResource");
    if (data->empty())
        FontFailure(u"LoadResource");
    if (!host.RegisterFont(*data, face))
        FontFailure(u"AddFontMemResourceEx");
}

void LoadFonts(IFormHost& host)
{
    for (uint32_t id = 0;; id += 100) {
        const std::u16string entry = platform::LoadStr(id);
        if (entry.empty())
            return;
        LoadFontResource(host, FontResourcePart(entry), FontFacePart(entry));
    }
}

std::u16string StatusArgument(const std::u16string& text, const std::u16string& templateText)
{
    // The update run's form: the template, then the argument.
    if (text.starts_with(templateText))
        return text.substr(templateText.size());
    const size_t mark = templateText.find(u"%s");
    if (mark == std::u16string::npos)
        return {};
    // For "Get %s now" and the text "Get a.zip now", before is "Get ", after is " now" and the
    // result is "a.zip".
    const std::u16string before = templateText.substr(0, mark);
    const std::u16string after = templateText.substr(mark + 2);
    // The length check keeps the two ends from sharing characters: with "ab%sbc" the text "abc"
    // matches at both ends, but 3 is less than 4. Without it the subtraction below would wrap.
    if (text.size() >= before.size() + after.size() && text.starts_with(before) && text.ends_with(after))
        return text.substr(before.size(), text.size() - before.size() - after.size());
    return {};
}
