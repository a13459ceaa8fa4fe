/*
 * Gives the fuzz targets one folder per process and, in it, one file that poses as the running
 * executable. UseExecutableWith puts the file's bytes together and passes them to
 * UseExecutableBytes, which rewrites the file and then points the executable path at it. Each call
 * therefore replaces what the previous input left there.
 */
#include "FuzzSupport.h"

#include "platform/Process.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fuzz {

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

namespace {

struct Scratch
{
    Scratch()
    {
        // /dev/shm keeps the many small writes of a fuzz run off the disk when it is there.
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (base / "launcher-fuzz-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so pattern holds the real folder
        // only after this call.
        if (!mkdtemp(pattern.data()))
            Fail("cannot make the scratch folder");
        path = pattern;
    }
    ~Scratch()
    {
        // With an error code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

} // namespace

const std::filesystem::path& ScratchFolder()
{
    // Built on the first call and destroyed at normal exit; an abort from Fail skips the
    // destructor and leaves the folder behind.
    static Scratch scratch;
    return scratch.path;
}

void UseExecutableBytes(std::span<const uint8_t> bytes)
{
    const std::filesystem::path exe = ScratchFolder() / "launcher";
    {
        // The inner scope closes the stream, so buffered bytes reach the file before the path is
        // handed on.
        std::ofstream out(exe, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Check(static_cast<bool>(out), "cannot write the executable");
    }
    platform::OverrideExecutablePath(platform::FromUtf8(exe.string()));
}

void UseExecutableWith(const std::vector<platform::ResourceData>& entries)
{
    // Eight bytes of image, so the bundle starts at offset 8.
    std::vector<uint8_t> file = {0x7f, 'E', 'L', 'F', 0, 0, 0, 0};
    const std::vector<uint8_t> bundle = platform::BuildBundle(entries);
    file.insert(file.end(), bundle.begin(), bundle.end());
    UseExecutableBytes(file);
}

} // namespace fuzz
