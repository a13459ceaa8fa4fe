/*
 * Decides whether a fetched list may be used, then remembers how new it was. AcceptManifest loads
 * the key, fetches and checks the signature, reads the serial from the verified bytes and compares
 * it with the one ReadAcceptedSerial finds on disk. It writes nothing itself: the new serial and
 * the stored one leave together in trusted, and RecordSerial takes them later. Both sides of the
 * comparison go through ParseSerial, so the list and the file follow the same number rules.
 */
#include "ManifestTrust.h"

#include "Reporter.h"
#include "Request.h"
#include "StateFile.h"
#include "config/Signing.h"
#include "platform/ErrorText.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <pugixml.hpp>

#include <charconv>
#include <string>

namespace {

// A signature is 64 bytes; anything much longer is not one, and is not kept.
constexpr size_t kMaxSignatureBody = 4096;

// True only when the whole text is a decimal number up to kMaxSerial. A number above that limit
// has already been stored in value when this returns false, so callers must go by the result and
// not by value.
bool ParseSerial(std::string_view text, uint64_t& value)
{
    // Nineteen digits at most: even 9999999999999999999 fits in 64 bits.
    if (text.empty() || text.size() > 19)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit, so "12x" parses as 12 and is
    // refused here because end falls short of the text's end.
    return error == std::errc() && end == text.data() + text.size() && value <= kMaxSerial;
}

} // namespace

std::optional<uint64_t> ManifestSerial(std::string_view body)
{
    pugi::xml_document doc;
    // parse_minimal leaves character references unexpanded, so a serial written with them fails
    // the digit test.
    if (!doc.load_buffer(body.data(), body.size(), pugi::parse_minimal))
        return std::nullopt;
    uint64_t value = 0;
    // With no root element or no such attribute pugixml gives back a null handle, which the next
    // test catches.
    const pugi::xml_attribute serial = doc.document_element().attribute("serial");
    if (!serial || !ParseSerial(serial.value(), value))
        return std::nullopt;
    return value;
}

std::u16string SerialFilePath(const std::u16string& gamePath)
{
    std::u16string path = StateFilePath(gamePath);
    // Swaps the file name and keeps the folder. This relies on StateFilePath ending in "data.dat":
    // a path shorter than those eight characters would make the new size wrap around.
    path.resize(path.size() - std::u16string_view(u"data.dat").size());
    return path + kSerialFileName;
}

AcceptedSerial ReadAcceptedSerial(const std::u16string& gamePath)
{
    const std::u16string path = SerialFilePath(gamePath);
    AcceptedSerial stored;
    platform::FileHandle in;
    int error = 0;
    if (!in.OpenInstalled(path, error)) {
        // A file that does not exist keeps kind None, the normal state before the first accepted
        // list; other errors count as damage.
        if (!platform::IsNotFound(error)) {
            stored.kind = AcceptedSerial::Kind::Damaged;
            stored.problem = platform::FileErrorText(error);
        }
        return stored;
    }
    // The serial and a line end fit; anything longer is not a serial.
    char text[24] = {};
    size_t got = 0;
    // A read may return fewer bytes than asked for, so it goes on until the end of the file (0) or
    // a full buffer.
    for (long long n; got < sizeof text && (n = in.Read(text + got, sizeof text - got)) != 0;
         got += static_cast<size_t>(n)) {
        if (n < 0) {
            stored.kind = AcceptedSerial::Kind::Damaged;
            stored.problem = u"It cannot be read.";
            return stored;
        }
    }
    std::string_view digits(text, got);
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r'))
        digits.remove_suffix(1);
    // A full buffer means the file may go on past what was read, so it is refused even if the
    // digits parse. A valid file is at most 19 digits and a line end, well under 24 bytes.
    if (got == sizeof text || !ParseSerial(digits, stored.value)) {
        stored.kind = AcceptedSerial::Kind::Damaged;
        stored.problem = u"It does not hold a serial number.";
        return stored;
    }
    stored.kind = AcceptedSerial::Kind::Value;
    return stored;
}

bool AcceptManifest(RunReporter& report, Request& request, const std::u16string& address,
                    const std::u16string& gamePath, std::string_view body, std::optional<TrustedSerial>& trusted)
{
    // Cleared first, so on every failure, and without a key, the caller finds no serial to record.
    trusted.reset();
    const auto stored = platform::LoadResourceData(platform::ResourceType::RcData, kPublicKeyResourceId);
    if (!stored)
        return true;
    const std::u16string manifestUrl = address + u"files.xml";
    // The size must match exactly, since the copy below fills a fixed array of kPublicKeyBytes.
    if (stored->size() != kPublicKeyBytes) {
        report.Fail(u"This launcher's publisher key is damaged, so no update can be trusted. Nothing was changed.");
        return false;
    }
    PublicKey key;
    std::copy(stored->begin(), stored->end(), key.begin());

    const std::string sigUrl = platform::ToAnsi(manifestUrl + u".sig");
    std::string signature;
    const RequestResult result = request.Get(sigUrl, [&signature](const char* chunk, size_t n) {
        // Taking 0 bytes refuses the chunk. The text kept never passes the limit, and the exact
        // size test below decides.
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
    // The signature covers the bytes as received, so body must reach this point unaltered; even a
    // changed line end would fail.
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    if (!VerifyDetached(bytes, std::span(reinterpret_cast<const uint8_t*>(signature.data()), signature.size()), key)) {
        report.Fail(u"The signature of " + manifestUrl +
                    u" does not match: the list was changed after it was signed, or signed with another key." +
                    nothingDone);
        return false;
    }
    // Read only after the signature has matched, so the number compared below is one the key's
    // holder signed.
    const std::optional<uint64_t> serial = ManifestSerial(body);
    if (!serial) {
        report.Fail(u"The signed list " + manifestUrl + u" carries no serial number." + nothingDone);
        return false;
    }
    const AcceptedSerial accepted = ReadAcceptedSerial(gamePath);
    if (accepted.kind == AcceptedSerial::Kind::Damaged) {
        // Damaging it takes the player's own folder, where the launcher itself could be changed
        // too: the signature still holds every list to the publisher's, and the file is written
        // again from this one, so the protection against old lists holds again from here on.
        platform::ShowMessage(u"The file \"" + SerialFilePath(gamePath) +
                                  u"\", which keeps the newest update list this launcher accepted, is damaged: " +
                                  accepted.problem +
                                  u"\n\nIt is written again from the update list now fetched, which is accepted only "
                                  u"when its publisher signed it.",
                              u"Warning", platform::MsgIcon::Warning);
    }
    // With no file or a damaged one the floor is 0, which no serial is below.
    const uint64_t highest = accepted.kind == AcceptedSerial::Kind::Value ? accepted.value : 0;
    // An equal serial passes, so the same list can be run again: with 41 stored, 40 is refused
    // while 41 and 42 are accepted.
    if (*serial < highest) {
        report.Fail(u"The list " + manifestUrl + u" is older (serial " + platform::FromUtf8(std::to_string(*serial)) +
                    u") than one this launcher has already used (serial " +
                    platform::FromUtf8(std::to_string(highest)) + u"); an old list could bring back old files." +
                    nothingDone);
        return false;
    }
    trusted = TrustedSerial{*serial, accepted};
    return true;
}

bool RecordSerial(RunReporter& report, const std::u16string& gamePath, const TrustedSerial& trusted)
{
    // Skips the write when the file already holds this serial or a higher one. The kind is tested
    // first because value means nothing for a damaged file, which is therefore rewritten whatever
    // the serial.
    if (trusted.stored.kind == AcceptedSerial::Kind::Value && trusted.serial <= trusted.stored.value)
        return true;
    const std::u16string path = SerialFilePath(gamePath);
    const std::string text = std::to_string(trusted.serial) + "\n";
    int error = 0;
    if (!WriteStateBytes(gamePath, path, text, error)) {
        report.Fail(u"Cannot write file \"" + path + u"\". " + platform::FileErrorText(error));
        return false;
    }
    return true;
}
