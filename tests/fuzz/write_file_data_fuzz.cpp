// The streaming receiver fed an arbitrary reply body against a fixed list of entries, in chunks
// of a size the input picks, as the transfer library would hand it over. A text reply ends the
// request and the rest of the input is the repeated request, as the batch step does it. The
// receiver must take each chunk whole or refuse it, and never leave the list.
#include "FuzzSupport.h"

#include "BatchDownload.h"
#include "DownloaderThread.h"
#include "platform/Digest.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Contents of the listed files; tests/fuzz/make_seeds.py builds the seed bodies from the same.
std::string Alpha()
{
    std::string s;
    for (int i = 0; i < 300; ++i)
        s += "alpha ";
    return s;
}

std::string Bytes()
{
    std::string s;
    for (int round = 0; round < 4; ++round)
        for (int c = 0; c < 256; ++c)
            s.push_back(static_cast<char>(c));
    return s;
}

std::string HexMd5(const std::string& content)
{
    platform::Md5Bytes digest{};
    platform::Md5Hash md5;
    md5.Start();
    md5.Add(content.data(), content.size());
    md5.Finish(digest);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < digest.size(); ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

File Entry(const std::u16string& path, const std::string& content, int64_t size)
{
    return File(false, false, path, HexMd5(content), size, 0.0);
}

std::vector<File> FixedList()
{
    // Sizes are those of the objects the seeds hold; progress only, never trusted for parsing.
    return {Entry(u"a.bin", Alpha(), 60), Entry(u"dir\\b.txt", "", 14), Entry(u"skipped.bin", "x", 0),
            Entry(u"dir\\c d.bin", Bytes(), 1100), File()};
}

constexpr size_t kChunkSizes[] = {1, 2, 7, 64, 1000, 4096, 16384, 1u << 20};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::QuietMessages messages;
    static fuzz::QuietWindow window;
    static const bool inFolder = [] {
        std::filesystem::create_directories(fuzz::ScratchFolder() / "install");
        std::filesystem::current_path(fuzz::ScratchFolder() / "install");
        return true;
    }();
    // Held for the process, so that each run's own init and clean-up only count references.
    static const TransferLibrary library;
    (void)inFolder;
    if (size == 0)
        return 0;

    const size_t chunkSize = kChunkSizes[data[0] % std::size(kChunkSizes)];
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<File> list = FixedList();
    CreateFolders(list);
    static double savedTimestamp = 0;
    TDownloaderThread thread(true, window.RunSettings(u"http://127.0.0.1:9/"), &savedTimestamp);
    FileReceiver& receiver = thread.receiver;
    int64_t toFetch = 0;
    for (const File& f : list)
        toFetch += f.size;
    receiver.Begin(list.data(), toFetch);
    thread.report.StartSampling();

    const File* const endMarker = &list.back();
    for (size_t pos = 0; pos < body.size();) {
        // Fine chunks only at the start: a large body cut into single bytes costs much and finds
        // nothing that the first few KiB do not.
        const size_t step = pos < 4096 ? chunkSize : std::max<size_t>(chunkSize, 16384);
        const size_t n = std::min(step, body.size() - pos);
        std::string chunk = body.substr(pos, n);
        receiver.ClearResult();
        size_t taken = 0;
        try {
            taken = receiver.WriteFileData(chunk.data(), n);
        } catch (const std::exception&) {
            // What the request wrapper would keep for the caller: the request ends.
        }
        fuzz::Check(taken == n || taken == 0, "a chunk taken in part");
        fuzz::Check(receiver.currentFile >= list.data() && receiver.currentFile <= endMarker, "left the list");
        pos += n;
        if (taken == n)
            continue;
        // Only a text reply is asked for again; anything else ends the request and the run.
        if (!receiver.TextReply())
            break;
    }
    fuzz::Check(receiver.Received() >= 0 && receiver.Received() <= static_cast<int64_t>(body.size()),
                "received out of range");
    receiver.End();
    return 0;
}
