/*
 * Reads key files and handles the serial number that orders manifests. The serial is read from the
 * previous manifest, raised past it or up to the clock, and then inserted into the text of the new
 * one. Unusable key files and a manifest without a root element throw, while an absent or unusable
 * serial is an empty optional.
 */
#include "PublishSign.h"

#include "platform/Exception.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>

namespace packforge {
namespace {

std::string ReadKeyText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw platform::Exception("cannot open the key file " + path.string());
    std::string text;
    // A key file is one short line; a large file is not one.
    text.resize(1024);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

} // namespace

SecretKey ReadSecretKeyFile(const std::filesystem::path& path)
{
    std::string text = ReadKeyText(path);
    std::optional<SecretKey> key = ParseSecretKeyText(text);
    std::fill(text.begin(), text.end(), '\0');
    if (!key)
        throw platform::Exception(path.string() + " is not a secret key written by 'packforge keygen'");
    return *key;
}

PublicKey ReadPublicKeyFile(const std::filesystem::path& path)
{
    std::string text = ReadKeyText(path);
    if (auto key = ParsePublicKeyText(text))
        return *key;
    // The second half of the 64-byte secret key, bytes 32 to 63, is the public key, so a secret
    // key file serves here too.
    std::optional<SecretKey> secret = ParseSecretKeyText(text);
    std::fill(text.begin(), text.end(), '\0');
    if (!secret)
        throw platform::Exception(path.string() + " is not a key written by 'packforge keygen'");
    PublicKey key;
    std::copy(secret->Data() + 32, secret->Data() + 64, key.begin());
    return key;
}

std::optional<uint64_t> PreviousSerial(const std::filesystem::path& manifest)
{
    pugi::xml_document doc;
    if (!doc.load_file(manifest.c_str(), pugi::parse_minimal))
        return std::nullopt;
    const std::string text = doc.document_element().attribute("serial").value();
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole attribute must be one number: a missing one, "12a" or a value beyond 64 bits all
    // give none.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<uint64_t> NextSerial(std::optional<uint64_t> previous)
{
    // Also keeps the addition below from overflowing.
    if (previous && *previous >= kMaxSerial)
        return std::nullopt;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // A clock set before 1970 counts as 0 instead of wrapping to a huge serial. With a previous
    // serial of 1,700,000,000 and a clock ten seconds behind it, the result is 1,700,000,001.
    const uint64_t clock = static_cast<uint64_t>(std::max<int64_t>(0, now.count()));
    return previous ? std::max(*previous + 1, clock) : clock;
}

std::string WithSerial(const std::string& xml, uint64_t serial)
{
    // The root element is the first "<files" tag after the declaration.
    const size_t at = xml.find("<files");
    if (at == std::string::npos)
        throw platform::Exception("files.xml has no root element to carry the serial");
    std::string out = xml;
    // 6 is the length of "<files", so the serial becomes the first attribute, ahead of those
    // already there.
    out.insert(at + 6, " serial=\"" + std::to_string(serial) + "\"");
    return out;
}

} // namespace packforge
