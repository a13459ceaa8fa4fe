/*
 * Makes and uses Ed25519 keys through libsodium, and turns keys into base64 text and back.
 * Generating, signing, verifying and parsing a secret key start with Ready, which throws if the
 * library cannot start; text that is no valid key comes back as nullopt instead. A SecretKey wipes
 * its own bytes on destruction, so each copy cleans up after itself, on early returns too.
 */
#include "Signing.h"

#include "platform/Exception.h"

#include <sodium.h>

#include <cstring>

namespace {

void Ready()
{
    // Safe to call from many threads and many times.
    if (sodium_init() < 0)
        throw platform::Exception("The signature library (libsodium) could not start.");
}

std::string Base64(const uint8_t* data, size_t size)
{
    // The length macro counts the terminating zero, 45 for a 32-byte key, so the resize below cuts
    // the text back to 44 characters before the line end is added.
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text + "\n";
}

// Exactly size bytes from the text, or false.
bool FromBase64(std::string_view text, uint8_t* out, size_t size)
{
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out, size, text.data(), text.size(), " \t\r\n", &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    // With an end pointer given, decoding stops at a foreign character without failing, so both
    // the decoded length and the stop position are checked.
    return length == size && end == text.data() + text.size();
}

} // namespace

SecretKey::~SecretKey()
{
    sodium_memzero(bytes.data(), bytes.size());
}

SecretKey::SecretKey(const SecretKey& other) : bytes(other.bytes) {}

SecretKey& SecretKey::operator=(const SecretKey& other)
{
    bytes = other.bytes;
    return *this;
}

KeyPair GenerateKeyPair()
{
    Ready();
    KeyPair pair;
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.Data());
    return pair;
}

std::array<uint8_t, kSignatureBytes> SignDetached(std::span<const uint8_t> message, const SecretKey& key)
{
    Ready();
    std::array<uint8_t, kSignatureBytes> signature{};
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), key.Data());
    return signature;
}

bool VerifyDetached(std::span<const uint8_t> message, std::span<const uint8_t> signature, const PublicKey& key)
{
    Ready();
    // libsodium takes no signature length and reads 64 bytes, so a shorter span must be turned
    // away here.
    if (signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

std::string PublicKeyText(const PublicKey& key)
{
    return Base64(key.data(), key.size());
}

std::string SecretKeyText(const SecretKey& key)
{
    return Base64(key.Data(), SecretKey::kSize);
}

std::optional<PublicKey> ParsePublicKeyText(std::string_view text)
{
    PublicKey key{};
    if (!FromBase64(text, key.data(), key.size()))
        return std::nullopt;
    return key;
}

std::optional<SecretKey> ParseSecretKeyText(std::string_view text)
{
    Ready();
    SecretKey key;
    if (!FromBase64(text, key.Data(), SecretKey::kSize))
        return std::nullopt;
    // The second half is the public key; it must be the one the seed gives.
    uint8_t seed[crypto_sign_SEEDBYTES];
    crypto_sign_ed25519_sk_to_seed(seed, key.Data());
    SecretKey derived;
    uint8_t derivedPublic[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_seed_keypair(derivedPublic, derived.Data(), seed);
    sodium_memzero(seed, sizeof seed);
    // The seed half matches by construction, so a difference means that the stored public half
    // belongs to another seed.
    if (sodium_memcmp(derived.Data(), key.Data(), SecretKey::kSize) != 0)
        return std::nullopt;
    return key;
}
