#pragma once
// The publisher's signature over files.xml: Ed25519 detached signatures (libsodium), the key
// files `packforge keygen` writes, and the launcher resource that holds the public key. Shared by
// the launcher (verifying, update thread) and packforge (signing); any thread may call.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// RCDATA entry of the launcher holding the 32 raw bytes of the publisher's public key. Its own
// entry, so the settings records stay as they are and a launcher without it runs unsigned.
constexpr uint32_t kPublicKeyResourceId = 64833;

// The highest serial on files.xml a launcher accepts (19 decimal digits); packforge writes none
// higher.
constexpr uint64_t kMaxSerial = 9999999999999999999u;

constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

using PublicKey = std::array<uint8_t, kPublicKeyBytes>;

// libsodium's 64-byte secret key (seed and public key); wiped when it goes.
class SecretKey
{
public:
    SecretKey() = default;
    ~SecretKey();
    SecretKey(const SecretKey& other);
    SecretKey& operator=(const SecretKey& other);
    uint8_t* Data() { return bytes.data(); }
    const uint8_t* Data() const { return bytes.data(); }
    static constexpr size_t kSize = 64;

private:
    std::array<uint8_t, kSize> bytes{};
};

struct KeyPair
{
    PublicKey publicKey{};
    SecretKey secretKey;
};

// Throw platform::Exception when libsodium cannot start.
KeyPair GenerateKeyPair();
std::array<uint8_t, kSignatureBytes> SignDetached(std::span<const uint8_t> message, const SecretKey& key);
// False for a signature of the wrong length, too.
bool VerifyDetached(std::span<const uint8_t> message, std::span<const uint8_t> signature, const PublicKey& key);

// Key files: one line of base64 (the raw key), so they survive mail and copy-and-paste. Parsing
// ignores surrounding blanks and line ends; a secret key whose halves do not belong together is
// refused.
std::string PublicKeyText(const PublicKey& key);
std::string SecretKeyText(const SecretKey& key);
std::optional<PublicKey> ParsePublicKeyText(std::string_view text);
std::optional<SecretKey> ParseSecretKeyText(std::string_view text);
