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

// False after the failure path has told the user why nothing is done. On success with a key,
// serial is the manifest's, to record once the manifest has been read (RecordSerial).
bool AcceptManifest(RunReporter& report, Request& request, const std::u16string& address,
                    const std::u16string& gamePath, std::string_view body, std::optional<uint64_t>& serial);
// Keeps serial as the highest accepted when it is higher; false after the failure path when the
// file cannot be written.
bool RecordSerial(RunReporter& report, const std::u16string& gamePath, uint64_t serial);

// The serial on the manifest's root element: decimal digits only; none when missing or not one.
std::optional<uint64_t> ManifestSerial(std::string_view body);

// Beside the state file; the highest serial accepted so far (0 when none or unreadable).
std::u16string SerialFilePath(const std::u16string& gamePath);
uint64_t ReadAcceptedSerial(const std::u16string& gamePath);
