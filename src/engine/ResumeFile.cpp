/*
 * Keeps the first part of an object's reply on disk and checks it before a later run continues
 * from it. Load matches the header and counts the bytes behind it, Replay hands those on and
 * reopens the file for appending, and Restart begins a new file; Append extends either. The calls
 * share one file handle, so Replay relies on Load having left it just past the head. A final sweep
 * deletes resume files that no big listed entry accounts for.
 */
#include "ResumeFile.h"

#include "Codec.h"
#include "FileList.h"
#include "platform/Text.h"

#include <algorithm>
#include <set>

namespace {

constexpr char kMagic[] = "launcher-resume 1\n";
// Headers are read in one piece of this size; a validator never comes near it.
constexpr size_t kHeaderRead = 4096;
constexpr size_t kValidatorLimit = 1024;
constexpr size_t kReplayChunk = 65536;

std::string HexOf(const std::array<uint8_t, 16>& hash)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : hash) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The set lookup in RemoveResumeFilesNotIn compares text exactly, so listed paths must use one
// separator.
std::u16string Slashed(std::u16string path)
{
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return path;
}

} // namespace

ResumeFile::ResumeFile(const File& entry) : entry(entry), path(PathOf(entry.path)) {}

std::u16string ResumeFile::PathOf(const std::u16string& target)
{
    return platform::ExtractFilePath(target) + u"." + platform::ExtractFileName(target) + kResumeSuffix;
}

std::string ResumeFile::Header(const std::string& validatorText) const
{
    return kMagic + std::to_string(entry.size) + "\n" + HexOf(entry.hash) + "\n" +
           std::string(Describe(entry.codec).suffix) + "\n" + validatorText + "\n";
}

int64_t ResumeFile::Load()
{
    kept = 0;
    loaded.clear();
    validator.clear();
    int error = 0;
    if (!file.OpenInstalled(path, error))
        return 0;
    std::string head(kHeaderRead, '\0');
    const long long n = file.Read(head.data(), head.size());
    const long long total = file.Size();
    head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    // The validator is the last line of the header; everything before it must name this object.
    const std::string expected = Header("");
    // With an empty validator the header ends in two newlines, and the second sits where the
    // validator would begin: a 70-byte result puts it at index 69.
    const size_t validatorStart = expected.size() - 1;
    const size_t end = head.find('\n', validatorStart);
    if (total < 0 || head.compare(0, validatorStart, expected, 0, validatorStart) != 0 || end == std::string::npos ||
        end == validatorStart) {
        Remove();
        return 0;
    }
    validator = head.substr(validatorStart, end - validatorStart);
    // A 1000-byte file whose header ends at index 99 keeps 900 bytes.
    kept = total - static_cast<int64_t>(end + 1);
    // More than the object less its last byte was never written by a run: not this object's.
    if (kept <= 0 || kept >= entry.size) {
        Remove();
        return 0;
    }
    loaded = head.substr(end + 1);
    return kept;
}

bool ResumeFile::Replay(const Receive& receive)
{
    int64_t left = kept;
    std::string chunk = std::move(loaded);
    for (;;) {
        // The first pass uses what Load read past the header, possibly nothing. With 70000 bytes
        // kept and 3996 of them loaded, full reads then bring 65536 and 468.
        const size_t size = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
        if (size > 0 && receive(chunk.data(), size) != size)
            return false;
        left -= static_cast<int64_t>(size);
        if (left == 0)
            break;
        chunk.resize(kReplayChunk);
        const long long n = file.Read(chunk.data(), chunk.size());
        if (n <= 0)
            return false;
        chunk.resize(static_cast<size_t>(n));
    }
    int error = 0;
    // A failure here only stops further keeping; the replay itself has succeeded.
    keeping = file.AppendInstalled(path, error);
    return true;
}

void ResumeFile::Restart(const std::string& validatorText)
{
    Remove();
    validator = validatorText;
    // A newline would end the validator early when Load parses it, and the limit keeps the header
    // within its single read.
    if (validator.empty() || validator.size() > kValidatorLimit || validator.find('\n') != std::string::npos)
        return;
    int error = 0;
    if (!file.AppendInstalled(path, error))
        return;
    const std::string header = Header(validator);
    size_t written = 0;
    keeping = file.Write(header.data(), header.size(), written, error);
    if (!keeping)
        Remove();
}

void ResumeFile::Append(const char* data, size_t size)
{
    if (!keeping)
        return;
    const int64_t room = entry.size - 1 - kept;
    // For a 1000-byte object with 990 kept, room is 9: a 20-byte chunk is cut to 9, and the next
    // finds no room and ends the keeping.
    const size_t take = static_cast<size_t>(std::clamp<int64_t>(room, 0, static_cast<int64_t>(size)));
    size_t written = 0;
    int error = 0;
    // What did reach the disk is still the object's beginning: it stays for the next run.
    keeping = take > 0 && file.Write(data, take, written, error);
    kept += static_cast<int64_t>(written);
    if (!keeping)
        file.Close();
}

void ResumeFile::Remove()
{
    keeping = false;
    kept = 0;
    // Closed before the deletion, since Windows may refuse to delete an open file.
    file.Close();
    platform::RemoveInstalledFile(path);
}

void RemoveResumeFilesNotIn(const std::vector<File>& list)
{
    // Entries not above the threshold are left out, so their leftovers go too.
    std::set<std::u16string> wanted;
    for (const File& entry : list)
        if (entry.size > kBigFileThreshold)
            wanted.insert(Slashed(ResumeFile::PathOf(entry.path)));
    for (const std::u16string& found : platform::FindHiddenInstalledFiles(kResumeSuffix))
        if (wanted.count(found) == 0)
            platform::RemoveInstalledFile(found);
}
