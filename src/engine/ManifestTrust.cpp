#include "ManifestTrust.h"

#include "Reporter.h"
#include "Request.h"
#include "StateFile.h"
#include "config/Signing.h"
#include "platform/ErrorText.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <pugixml.hpp>

#include <charconv>
#include <string>

namespace {

// A signature is 64 bytes; anything much longer is not one, and is not kept.
constexpr size_t kMaxSignatureBody = 4096;

bool ParseSerial(std::string_view text, uint64_t& value)
{
    if (text.empty() || text.size() > 19)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::optional<uint64_t> ManifestSerial(std::string_view body)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(body.data(), body.size(), pugi::parse_minimal))
        return std::nullopt;
    uint64_t value = 0;
    const pugi::xml_attribute serial = doc.document_element().attribute("serial");
    if (!serial || !ParseSerial(serial.value(), value))
        return std::nullopt;
    return value;
}

std::u16string SerialFilePath(const std::u16string& gamePath)
{
    std::u16string path = StateFilePath(gamePath);
    path.resize(path.size() - std::u16string_view(u"data.dat").size());
    return path + kSerialFileName;
}

uint64_t ReadAcceptedSerial(const std::u16string& gamePath)
{
    platform::FileHandle in;
    int error = 0;
    if (!in.OpenRead(SerialFilePath(gamePath), error))
        return 0;
    char text[32] = {};
    const long long n = in.Read(text, sizeof text - 1);
    std::string_view digits(text, n > 0 ? static_cast<size_t>(n) : 0);
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r'))
        digits.remove_suffix(1);
    uint64_t value = 0;
    return ParseSerial(digits, value) ? value : 0;
}

bool AcceptManifest(RunReporter& report, Request& request, const std::u16string& address,
                    const std::u16string& gamePath, std::string_view body, std::optional<uint64_t>& accepted)
{
    accepted.reset();
    const auto stored = platform::LoadResourceData(platform::ResourceType::RcData, kPublicKeyResourceId);
    if (!stored)
        return true;
    const std::u16string manifestUrl = address + u"files.xml";
    if (stored->size() != kPublicKeyBytes) {
        report.Fail(u"This launcher's publisher key is damaged, so no update can be trusted. Nothing was changed.");
        return false;
    }
    PublicKey key;
    std::copy(stored->begin(), stored->end(), key.begin());

    const std::string sigUrl = platform::ToAnsi(manifestUrl + u".sig");
    std::string signature;
    const RequestResult result = request.Get(sigUrl, [&signature](const char* chunk, size_t n) {
        if (signature.size() + n > kMaxSignatureBody)
            return size_t{0};
        signature.append(chunk, n);
        return n;
    });
    const std::u16string nothingDone = u"\n\nThis launcher only acts on updates signed by its publisher. Nothing was changed.";
    if (!result.ok || signature.size() != kSignatureBytes) {
        report.Fail(u"No valid signature for " + manifestUrl + u" (" + platform::FromUtf8(sigUrl) + u")." +
                    nothingDone);
        return false;
    }
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    if (!VerifyDetached(bytes, std::span(reinterpret_cast<const uint8_t*>(signature.data()), signature.size()), key)) {
        report.Fail(u"The signature of " + manifestUrl +
                    u" does not match: the list was changed after it was signed, or signed with another key." +
                    nothingDone);
        return false;
    }
    const std::optional<uint64_t> serial = ManifestSerial(body);
    if (!serial) {
        report.Fail(u"The signed list " + manifestUrl + u" carries no serial number." + nothingDone);
        return false;
    }
    const uint64_t highest = ReadAcceptedSerial(gamePath);
    if (*serial < highest) {
        report.Fail(u"The list " + manifestUrl + u" is older (serial " + platform::FromUtf8(std::to_string(*serial)) +
                    u") than one this launcher has already used (serial " +
                    platform::FromUtf8(std::to_string(highest)) + u"); an old list could bring back old files." +
                    nothingDone);
        return false;
    }
    accepted = serial;
    return true;
}

bool RecordSerial(RunReporter& report, const std::u16string& gamePath, uint64_t serial)
{
    if (serial <= ReadAcceptedSerial(gamePath))
        return true;
    const std::u16string path = SerialFilePath(gamePath);
    const std::string text = std::to_string(serial) + "\n";
    platform::FileHandle out;
    int error = 0;
    size_t written = 0;
    if (!out.Create(path, error) || !out.Write(text.data(), text.size(), written, error)) {
        report.Fail(u"Cannot write file \"" + path + u"\". " + platform::ErrorText(error));
        return false;
    }
    return true;
}
