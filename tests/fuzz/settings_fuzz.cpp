// The settings resource on any bytes: the records read back must encode to the bytes they came
// from, and the settings read at start either hold those records or end with the "No settings"
// box and an exception.
#include "FuzzSupport.h"

#include "config/Settings.h"
#include "platform/Exception.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::QuietMessages messages;
    const std::span<const uint8_t> stored(data, size);
    const std::optional<SettingsRecords> records = DecodeSettings(stored);
    if (records) {
        const std::vector<uint8_t> again = EncodeSettings(*records);
        fuzz::Check(again.size() <= size && std::equal(again.begin(), again.end(), data),
                    "records do not encode to the bytes they came from");
    }

    fuzz::UseExecutableWith({{platform::ResourceType::RcData, kSettingsResourceId, {data, data + size}}});
    const size_t boxes = messages.count;
    try {
        const Settings settings(kSettingsResourceId, 1, 2);
        fuzz::Check(records && settings.address == (*records)[1] && settings.gamePath == (*records)[5] &&
                        settings.noShortcut == SettingsFlag((*records)[3]),
                    "settings differ from the records");
        fuzz::Check(messages.count == boxes, "a box for settings that were read");
    } catch (const platform::Exception&) {
        fuzz::Check(!records, "settings refused that could be read");
        fuzz::Check(messages.count == boxes + 1, "no box for missing settings");
    }
    return 0;
}
