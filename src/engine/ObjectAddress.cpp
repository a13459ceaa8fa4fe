#include "ObjectAddress.h"

#include "Request.h"
#include "file_utils.h"
#include "platform/Text.h"

std::string ObjectAddress(const std::u16string& baseAddress, const std::u16string& path, ObjectForm form, Codec codec)
{
    std::u16string name = path;
    for (char16_t& c : name)
        if (c == u'\\')
            c = u'/';
    const std::string base = platform::ToAnsi(baseAddress);
    if (form == ObjectForm::UpdaterObject)
        return base + PercentEncode(platform::ToAnsi(name + u".bz2"));

    const std::string encoded = PercentEncode(WideToUtf8(name));
    std::string address = base;
    for (size_t pos = 0; pos < encoded.size();) {
        if (encoded.compare(pos, 3, "%2F") == 0) {
            address += '/';
            pos += 3;
        } else {
            address += encoded[pos++];
        }
    }
    return address + std::string(Describe(codec).suffix);
}
