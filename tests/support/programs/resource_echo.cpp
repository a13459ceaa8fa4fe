// A launcher-like program for the resource tests: reads what the launcher reads from its own
// executable (the settings, two strings, a font) and prints it, one item a line, in UTF-8.
#include "config/Settings.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <cstdio>

int main()
{
    try {
        const Settings settings(kSettingsResourceId, 0, 0);
        std::printf("address=%s\n", platform::ToUtf8(settings.address).c_str());
        std::printf("game=%s\n", platform::ToUtf8(settings.gamePath).c_str());
        std::printf("shortcut=%s\n", platform::ToUtf8(settings.shortcutName).c_str());
    } catch (const platform::Exception& e) {
        std::printf("settings: %s\n", e.what());
    }
    std::printf("string 1=%s\n", platform::ToUtf8(platform::LoadStr(1)).c_str());
    std::printf("string 101=%s\n", platform::ToUtf8(platform::LoadStr(101)).c_str());
    const auto font = platform::LoadResourceData(platform::ResourceType::RcData, std::u16string_view(u"NECKAR"));
    std::printf("font NECKAR=%zu bytes\n", font ? font->size() : size_t(0));
    return 0;
}
