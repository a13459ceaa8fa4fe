// The engine without a window, for bench/run.sh: makes the test data, publishes it as a server
// folder, and runs the local check or a whole update run. There is no dispatcher, so calls meant
// for the GUI thread run in place on the calling thread, and the window is the headless one.
// Message boxes go to standard error; any box makes the command fail, so a run that went wrong
// is never timed as a good one.
#include "BatchDownload.h"
#include "DownloaderThread.h"
#include "HeadlessWindow.h"
#include "LocalCheck.h"
#include "platform/Digest.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "support/os/Net.h"

#include <bzlib.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every published file's timestamp.
constexpr double kPublishedTimestamp = 1.7e9;

class CountingSink : public platform::IMessageSink
{
public:
    void Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon) override
    {
        std::fprintf(stderr, "[%s] %s\n", platform::ToUtf8(caption).c_str(), platform::ToUtf8(text).c_str());
        ++count;
    }
    std::atomic<int> count{0};
};

// The headless window of a run, with no taskbar.
struct Headless
{
    HeadlessWindow window;
    double saved = 0;

    Headless() { window.hasTaskbar = false; }
    DownloadSettings Settings(const std::string& address, bool fullCheck)
    {
        return window.RunSettings(platform::FromUtf8(address), fullCheck);
    }
};

// Content that is neither zeros nor pure noise: runs of words, and one run in four of random bytes.
// The runs are 512 bytes to 4 KiB, or with stretch about that many bytes each (a file mixing
// stretches of incompressible bytes with text).
class Content
{
public:
    explicit Content(uint64_t seed, size_t stretch = 0) : state(seed * 0x9E3779B97F4A7C15ull + 1), stretch(stretch) {}

    void Fill(char* out, size_t size)
    {
        static const char* const words[] = {"update ",  "launcher ", "game ",  "data ",   "file ", "archive ",
                                            "texture ", "sound ",    "level ", "shader ", "\n",    "0123 "};
        size_t pos = 0;
        while (pos < size) {
            const size_t run =
                std::min<size_t>(size - pos, stretch != 0 ? stretch / 2 + Next() % stretch : 512 + Next() % 3584);
            if (Next() % 4 == 0) {
                for (size_t i = 0; i < run; i += 8) {
                    const uint64_t v = Next();
                    std::memcpy(out + pos + i, &v, std::min<size_t>(8, run - i));
                }
            } else {
                for (size_t i = 0; i < run;) {
                    const char* w = words[Next() % 12];
                    const size_t n = std::min(std::strlen(w), run - i);
                    std::memcpy(out + pos + i, w, n);
                    i += n;
                }
            }
            pos += run;
        }
    }

    uint64_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }

private:
    uint64_t state;
    size_t stretch;
};

std::string Hex(const unsigned char* bytes, size_t size)
{
    std::string out;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

std::string Md5Hex(const std::string& data)
{
    platform::Md5Bytes digest{};
    platform::Md5Hash md5;
    md5.Start();
    md5.Add(data.data(), data.size());
    md5.Finish(digest);
    return Hex(digest.data(), digest.size());
}

std::string TimestampHex(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIX64, bits);
    return text;
}

// The list of a game folder: one line per file, "path<TAB>md5<TAB>size", path with "\".
struct ListEntry
{
    std::string path; // "\" between folders
    std::string hash;
    int64_t size;
};

std::vector<ListEntry> ReadList(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<ListEntry> list;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find('\n', pos);
        const size_t tab1 = text.find('\t', pos);
        const size_t tab2 = text.find('\t', tab1 + 1);
        list.push_back({text.substr(pos, tab1 - pos), text.substr(tab1 + 1, tab2 - tab1 - 1),
                        std::stoll(text.substr(tab2 + 1, end - tab2 - 1))});
        pos = end + 1;
    }
    return list;
}

std::string NativeRelative(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Runs work(i) for i in [0, count) on every core.
template <typename Work> void Parallel(size_t count, Work work)
{
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < count;)
                work(i);
        });
    for (auto& t : pool)
        t.join();
}

// gen DIR LIST COUNT MIN MAX FOLDERS SEED [STRETCH]: COUNT files of MIN..MAX bytes spread over
// FOLDERS folders; STRETCH as Content takes it.
int Generate(const std::vector<std::string>& a)
{
    const fs::path dir = a.at(0);
    const size_t count = std::stoull(a.at(2)), minSize = std::stoull(a.at(3)), maxSize = std::stoull(a.at(4));
    const size_t folders = std::max<size_t>(1, std::stoull(a.at(5)));
    const uint64_t seed = std::stoull(a.at(6));
    const size_t stretch = a.size() > 7 ? std::stoull(a.at(7)) : 0;
    std::vector<std::string> lines(count);
    for (size_t f = 0; f < folders; ++f)
        fs::create_directories(dir / ("d" + std::to_string(f)));
    Parallel(count, [&](size_t i) {
        Content content(seed + i, stretch);
        const size_t size = minSize + (maxSize > minSize ? content.Next() % (maxSize - minSize + 1) : 0);
        std::string data(size, '\0');
        content.Fill(data.data(), size);
        const std::string folder = "d" + std::to_string(i % folders);
        const std::string name = "file " + std::to_string(i) + ".bin";
        std::ofstream out(dir / folder / name, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(size));
        // The size column is the object's size on a server; any non-zero value serves a check.
        lines[i] = folder + "\\" + name + "\t" + Md5Hex(data) + "\t" + std::to_string(size + 14) + "\n";
    });
    std::ofstream list(a.at(1), std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        list << line;
    return 0;
}

// publish GAME_DIR LIST OUT_DIR: one .bz2 object per listed file and files.xml.
int PublishFolder(const std::vector<std::string>& a)
{
    const fs::path game = a.at(0), out = a.at(2);
    std::vector<ListEntry> list = ReadList(a.at(1));
    Parallel(list.size(), [&](size_t i) {
        const std::string relative = NativeRelative(list[i].path);
        std::ifstream in(game / relative, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string data = buffer.str();
        const std::string object = CompressText(data, data.size(), 9, 0, 0);
        const fs::path target = out / (relative + ".bz2");
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary | std::ios::trunc).write(object.data(), object.size());
        list[i].size = static_cast<int64_t>(object.size());
    });
    std::ofstream xml(out / "files.xml", std::ios::binary | std::ios::trunc);
    xml << "<files>\n";
    for (const ListEntry& e : list)
        xml << "  <file path=\"" << e.path << "\" hash=\"" << e.hash << "\" size=\"" << e.size << "\" timestamp=\""
            << TimestampHex(kPublishedTimestamp) << "\"/>\n";
    xml << "</files>\n";
    return 0;
}

// check LIST quick|full: the local check of the listed files in the current folder, all of which
// are expected to be current.
int Check(const std::vector<std::string>& a, CountingSink& sink)
{
    // Read straight into the records: the list stands for a manifest already read.
    std::ifstream in(a.at(0), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool quick = a.at(1) == "quick";
    std::vector<File> list;
    list.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const std::string_view all(text);
    for (size_t pos = 0; pos < all.size();) {
        const size_t tab1 = all.find('\t', pos), tab2 = all.find('\t', tab1 + 1), end = all.find('\n', tab2);
        int64_t size = 0;
        for (size_t i = tab2 + 1; i < end; ++i)
            size = size * 10 + (all[i] - '0');
        list.emplace_back(false, false, platform::FromUtf8(all.substr(pos, tab1 - pos)),
                          all.substr(tab1 + 1, tab2 - tab1 - 1), size, 1.0);
        pos = end + 1;
    }
    Headless window;
    TDownloaderThread thread(true, window.Settings("http://127.0.0.1/", !quick), &window.saved);
    CheckLocalFiles(thread.report, thread, list, quick, 2.0);
    if (!list.empty()) {
        std::fprintf(stderr, "%zu files are not current\n", list.size() - 1);
        return 1;
    }
    return sink.count ? 1 : 0;
}

// run BASE_URL [quick]: a whole update run in the current folder, on this thread; a full check, or
// with quick the start-up run after one that took every file as published. DECODERS, when set,
// is the run's decoder setting (1: the single pass).
int Run(const std::vector<std::string>& a, CountingSink& sink)
{
    Headless window;
    const bool quick = a.size() > 1 && a[1] == "quick";
    if (quick)
        window.saved = kPublishedTimestamp;
    DownloadSettings settings = window.Settings(a.at(0), !quick);
    // DECODERS=1 measures the single pass against the default, decoding on every core.
    if (const char* decoders = std::getenv("DECODERS"))
        settings.decoders = static_cast<unsigned>(std::stoul(decoders));
    TDownloaderThread thread(true, settings, &window.saved);
    thread.Execute();
    return sink.count ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_driver gen|publish|check|run|port ...\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    CountingSink sink;
    platform::SetMessageSink(&sink);
    try {
        if (command == "gen")
            return Generate(args);
        if (command == "publish")
            return PublishFolder(args);
        if (command == "check")
            return Check(args, sink);
        if (command == "run")
            return Run(args, sink);
        if (command == "port") {
            std::printf("%u\n", os::FreeLoopbackPort());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_driver %s: %s\n", command.c_str(), e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown command %s\n", command.c_str());
    return 2;
}
