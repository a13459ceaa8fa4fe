#pragma once
// What `publish --sign KEY` adds: a serial on the root element of files.xml, higher than the
// previous manifest's and than any earlier publish's (it follows the clock), and files.xml.sig,
// the detached signature over the exact bytes of files.xml. Main thread only.
#include "config/Signing.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace packforge {

// `packforge keygen NAME`: NAME.key (owner only) and NAME.pub. Returns the exit status.
int RunKeygen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The secret key file's key; throws platform::Exception naming the file (never its content).
SecretKey ReadSecretKeyFile(const std::filesystem::path& path);
// The public key from a key file (either half of a pair may be given; the public one is taken
// from a secret key file). Throws platform::Exception naming the file.
PublicKey ReadPublicKeyFile(const std::filesystem::path& path);

// The serial of a manifest on disk; none when it is missing or carries none.
std::optional<uint64_t> PreviousSerial(const std::filesystem::path& manifest);
// max(previous + 1, seconds since the epoch); none when that would pass kMaxSerial, the highest a
// launcher accepts.
std::optional<uint64_t> NextSerial(std::optional<uint64_t> previous);
// The manifest text with serial="N" on its root element.
std::string WithSerial(const std::string& xml, uint64_t serial);

} // namespace packforge
