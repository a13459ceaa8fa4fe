#include "StateFile.h"

#include "Manifest.h"
#include "platform/ErrorText.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

std::string Describe(const char* what, const std::u16string& path, int error)
{
    return std::string(what) + " \"" + platform::ToUtf8(path) + "\". " +
           platform::ToUtf8(platform::FileErrorText(error));
}

} // namespace

std::u16string StateFilePath(const std::u16string& gamePath)
{
    // "/" counts as well: it is this system's own separator.
    return platform::ExecutableFolder() + platform::ExtractFilePath(gamePath) + u"data.dat";
}

double ReadStateFile(const std::u16string& gamePath)
{
    const std::u16string path = StateFilePath(gamePath);
    // A link or a special file in its place reads as no state: the next write refuses it by name.
    if (!platform::InstalledFileExists(path))
        return 0;
    platform::FileHandle in;
    int error = 0;
    if (!in.OpenInstalled(path, error))
        throw platform::Exception(Describe("Cannot open file", path, error));
    unsigned char bytes[8] = {};
    // What a short read leaves stays 0.
    for (size_t got = 0; got < sizeof bytes;) {
        const long long n = in.Read(bytes + got, sizeof bytes - got);
        if (n < 0)
            throw platform::Exception(Describe("Cannot read file", path, 0));
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // An endless timestamp would make every later quick check skip every file.
    return std::isfinite(value) ? value : 0;
}

namespace {

// The game's folder below the installation, made one level at a time without following a link.
bool MakeStateFolder(const std::u16string& gamePath, int& error)
{
    const std::u16string folder = platform::ExtractFilePath(gamePath);
    if (folder.empty())
        return true;
    if (!IsSafeRelativePath(folder)) {
        error = platform::kRefusedTarget;
        return false;
    }
    for (size_t pos = 0; (pos = folder.find_first_of(u"\\/", pos)) != std::u16string::npos; ++pos) {
        const std::u16string path = platform::ExecutableFolder() + folder.substr(0, pos);
        if (!platform::DirectoryExists(path) && !platform::CreateInstalledDirectory(path, error))
            return false;
    }
    return true;
}

} // namespace

bool WriteStateBytes(const std::u16string& gamePath, const std::u16string& path, std::string_view bytes, int& error)
{
    if (!MakeStateFolder(gamePath, error))
        return false;
    platform::StagedFile out;
    size_t written = 0;
    return out.Create(path, error) && out.Write(bytes.data(), bytes.size(), written, error) && out.Commit(error);
}

void WriteStateFile(const std::u16string& gamePath, double value)
{
    const std::u16string path = StateFilePath(gamePath);
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    for (char& b : bytes) {
        b = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    int error = 0;
    if (!WriteStateBytes(gamePath, path, std::string_view(bytes, sizeof bytes), error))
        throw platform::EFCreateError(Describe("Cannot create file", path, error));
}
