#pragma once
// Whether a run may act on the files.xml it fetched. A launcher that carries its publisher's
// public key (a resource of its own) fetches files.xml.sig, verifies it over the exact bytes of
// files.xml and refuses a serial (root attribute "serial") lower than the highest it accepted
// before, which it keeps in a small file beside data.dat. A launcher without the key accepts
// every manifest and asks for nothing more. Update thread, between the manifest and its parsing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Request;
class RunReporter;

inline constexpr char16_t kSerialFileName[] = u"serial.dat";

// serial.dat as the run found it.
struct AcceptedSerial
{
    enum class Kind
    {
        None,    // no file: nothing accepted yet
        Value,   // value is the highest serial accepted so far
        Damaged, // not a serial, or not a regular file that can be read; problem says why
    };
    Kind kind = Kind::None;
    uint64_t value = 0;
    std::u16string problem;
};

// The serial to record once the manifest has been read, and what serial.dat held.
struct TrustedSerial
{
    uint64_t serial = 0;
    AcceptedSerial stored;
};

// False after the failure path has told the user why nothing is done. On success with a key,
// trusted holds the manifest's serial, to record once the manifest has been read (RecordSerial).
// A damaged serial.dat is named in a warning box and counts as none: the list must still carry
// the publisher's signature, and the file is written again from it.
bool AcceptManifest(RunReporter& report, Request& request, const std::u16string& address,
                    const std::u16string& gamePath, std::string_view body, std::optional<TrustedSerial>& trusted);
// Keeps the serial as the highest accepted when it is higher than the stored one, or when none
// could be read; false after the failure path when the file cannot be written.
bool RecordSerial(RunReporter& report, const std::u16string& gamePath, const TrustedSerial& trusted);

// The serial on the manifest's root element: decimal digits only, at most kMaxSerial (config/Signing.h); none when
// missing or not one.
std::optional<uint64_t> ManifestSerial(std::string_view body);

// Beside the state file.
std::u16string SerialFilePath(const std::u16string& gamePath);
// Read without following a link and without waiting on a FIFO or a device.
AcceptedSerial ReadAcceptedSerial(const std::u16string& gamePath);
