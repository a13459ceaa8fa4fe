// One table of bodies fed to the receiver as the transfer library would, chunk by chunk, once on
// the single pass and once cut into objects (or split into blocks) for decoder threads: both must
// leave the same files, show the same message boxes in the same order, end in the same place of the
// list and, when the request went through, show the same statuses and bars at its end. On either
// path the bars never move backwards, never run ahead of the bytes received, and the status never
// goes back to a file before the one it named.
#include "platform/Text.h"
#include "support/Bzip2Util.h"
#include "support/EngineRig.h"
#include "support/TempTree.h"
#include "support/ZstdUtil.h"
#include "support/os/ErrorCodes.h"

#include "Receiver.h"
#include "Reporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

struct Body
{
    std::vector<File> list; // without the end marker
    std::string bytes;
    std::vector<size_t> cuts; // chunk boundaries, besides every chunkSize bytes
    size_t chunkSize = 16384;
    int64_t window = kDecodeWindow;
    FileReceiver::Body kind = FileReceiver::Body::Objects;
    std::vector<std::string> boxes;         // captions the single pass shows: the case does what it says
    std::map<std::string, std::string> old; // files in the installation before
};

struct Case
{
    const char* name;
    Body (*make)();
};

// Three files whose objects come back to back; fault() may change the list or the body.
Body ThreeFiles(size_t sizeA = 150000)
{
    Body b;
    const std::string a = MostlyLetters(sizeA, 1), c = MostlyLetters(90000, 3);
    b.list = {EntryFor(u"a.bin", a), EntryFor(u"dir\\b.txt", "second"), EntryFor(u"dir\\c.bin", c)};
    b.bytes = Bzip2(a) + Bzip2("second") + Bzip2(c);
    return b;
}

File ZstdEntry(const std::u16string& path, const std::string& content, const std::string& object)
{
    File entry = EntryFor(path, content, static_cast<int64_t>(object.size()));
    entry.codec = Codec::Zstd;
    return entry;
}

// Three files, the second and third zstd objects; third, when given, makes the third's object of
// its content.
Body MixedCodecs(const std::function<std::string(const std::string& content)>& third = {})
{
    Body b;
    const std::string a = MostlyLetters(150000, 1), c = MostlyLetters(90000, 3);
    const std::string second = ZstdCompress("second"), last = third ? third(c) : ZstdCompress(c);
    b.list = {EntryFor(u"a.bin", a), ZstdEntry(u"dir\\b.txt", "second", second), ZstdEntry(u"dir\\c.bin", c, last)};
    b.bytes = Bzip2(a) + second + last;
    b.old = {{"dir/c.bin", "the old c"}};
    return b;
}

// One big object of small blocks, fetched alone, and the next listed file.
Body BigObject(const std::string& content)
{
    Body b;
    b.kind = FileReceiver::Body::OneObject;
    b.bytes = Bzip2Compress(content, 1);
    b.list = {EntryFor(u"big.bin", content, static_cast<int64_t>(b.bytes.size())), EntryFor(u"dir\\next.txt", "next")};
    return b;
}

// One block of a byte repeated decodes to about 46 MB; a decoder thread may not hold it.
Body LongRunsObject()
{
    Body b;
    b.kind = FileReceiver::Body::OneObject;
    const std::string content = std::string(47 << 20, '\0') + MostlyLetters(300000, 18);
    b.bytes = Bzip2Compress(content, 9);
    b.list = {EntryFor(u"runs.bin", content, static_cast<int64_t>(b.bytes.size())), EntryFor(u"dir\\next.txt", "next")};
    b.chunkSize = 4096;
    return b;
}

// Byte offsets of the block markers (48 bits at any bit position) of a stream.
std::vector<size_t> MarkerBytes(const std::string& stream)
{
    std::vector<size_t> at;
    uint64_t window = 0;
    for (size_t i = 0; i < stream.size(); ++i) {
        window = (window << 8) | static_cast<unsigned char>(stream[i]);
        for (int k = 7; k >= 0; --k)
            if (i >= 6 && ((window >> k) & 0xFFFFFFFFFFFF) == 0x314159265359)
                at.push_back(i - 5);
    }
    return at;
}

size_t ObjectStart(const Body& b, size_t index)
{
    size_t at = 0;
    for (size_t i = 0; i < index; ++i)
        at += static_cast<size_t>(b.list[i].size);
    return at;
}

const Case kCases[] = {
    {"ChunkEndsInsideAStreamHeader",
     [] {
         Body b = ThreeFiles();
         b.cuts = {ObjectStart(b, 1) + 2, ObjectStart(b, 2) + 3};
         return b;
     }},
    {"ChunkEndsInsideABlockMarker",
     [] {
         Body b = ThreeFiles();
         b.cuts = {7, ObjectStart(b, 2) + 6};
         return b;
     }},
    {"ChunkEndsBetweenObjects",
     [] {
         Body b = ThreeFiles();
         b.cuts = {ObjectStart(b, 1), ObjectStart(b, 2)};
         return b;
     }},
    {"OneByteChunks",
     [] {
         Body b = ThreeFiles(3000);
         b.chunkSize = 1;
         return b;
     }},
    {"WholeBodyInOneChunk",
     [] {
         Body b = ThreeFiles();
         b.chunkSize = b.bytes.size();
         return b;
     }},
    {"DataAfterTheLastObject",
     [] {
         Body b = ThreeFiles();
         b.cuts = {b.bytes.size()};
         b.bytes += "BZh91AY";
         b.boxes = {"BZ_Error: -2"};
         return b;
     }},
    {"TextReplyInTheMiddle",
     [] {
         Body b = ThreeFiles();
         b.bytes.resize(ObjectStart(b, 2));
         b.bytes += "Missing dir/c.bin.bz2";
         b.cuts = {ObjectStart(b, 2) + 1};
         return b;
     }},
    {"TextReplyFirst",
     [] {
         Body b = ThreeFiles();
         b.bytes = "Missing a.bin.bz2";
         return b;
     }},
    {"TextReplyWhereAFileThatCannotBeCreatedBegins",
     [] {
         // The single pass opens the output of the next file when the one before ends.
         Body b = ThreeFiles();
         b.list[2].path = u"blocked\\c.bin";
         b.bytes.resize(ObjectStart(b, 2));
         b.bytes += "Missing blocked/c.bin.bz2";
         b.boxes = {std::to_string(os::NotAFolderError())};
         return b;
     }},
    {"TextReplyWhereAPathOutsideTheInstallationBegins",
     [] {
         Body b = ThreeFiles();
         b.list[1].path = u"..\\escaped.txt";
         b.bytes.resize(ObjectStart(b, 1));
         b.bytes += "Missing ../escaped.txt.bz2";
         b.boxes = {"Unable to download..."};
         return b;
     }},
    {"TextReplyAfterTwoBytesOfAHeaderInTheChunkBefore",
     [] {
         Body b = ThreeFiles();
         b.bytes.resize(ObjectStart(b, 2));
         b.bytes += "BZ: no such object";
         b.cuts = {ObjectStart(b, 2) + 2};
         return b;
     }},
    {"TextReplyInsideTheListedSizeOfAnObject",
     [] {
         // The first object ends where its stream ends; the rest of its listed size is text.
         Body b = ThreeFiles();
         b.bytes.resize(ObjectStart(b, 1));
         b.bytes += "Missing dir/b.txt.bz2 and more";
         b.list[0].size += 10;
         return b;
     }},
    {"CorruptBlockInSmallChunks",
     [] {
         Body b = ThreeFiles();
         std::string c = Bzip2(MostlyLetters(90000, 3));
         for (size_t i = 1000; i < 1010; ++i)
             c[i] = static_cast<char>(~c[i]);
         b.bytes = b.bytes.substr(0, ObjectStart(b, 2)) + c;
         b.chunkSize = 700;
         b.boxes = {"BZ_Error: -4"};
         return b;
     }},
    {"MiddleObjectLongerThanListed",
     [] {
         Body b = ThreeFiles();
         b.list[1].size -= 5;
         b.list[2].size += 5;
         return b;
     }},
    {"LastObjectLongerThanListed",
     [] {
         Body b = ThreeFiles();
         b.list[2].size -= 10;
         b.cuts = {ObjectStart(b, 2) + static_cast<size_t>(b.list[2].size)};
         return b;
     }},
    {"ObjectLongerThanListedByItsEndMarkerDecodesTooLong",
     [] {
         // Its block lies within the listed size, so its output comes before the size is passed.
         Body b = ThreeFiles();
         b.list[0].size -= 10;
         b.list[1].size += 10;
         b.list[0].length = 1000;
         b.boxes = {"Unable to download..."};
         return b;
     }},
    {"ObjectLongerThanListedByPartOfItsBlock",
     [] {
         // The size is passed before the block decodes: refused without a box.
         Body b = ThreeFiles();
         b.list[0].size -= 200;
         b.list[1].size += 200;
         b.list[0].length = 1000;
         return b;
     }},
    {"DigestMismatchOfTheFirstAndTheLastFile",
     [] {
         Body b = ThreeFiles();
         b.list[0].hash[0] ^= 1;
         b.list[2].hash[0] ^= 1;
         b.chunkSize = b.bytes.size();
         b.boxes = {"a.bin", "dir\\c.bin"};
         return b;
     }},
    {"CorruptBlockInTheMiddle",
     [] {
         Body b = ThreeFiles();
         std::string c = Bzip2(MostlyLetters(90000, 3));
         for (size_t i = 100; i < 200; ++i)
             c[i] = static_cast<char>(~c[i]);
         b.bytes = b.bytes.substr(0, ObjectStart(b, 2)) + c;
         b.boxes = {"BZ_Error: -4"};
         return b;
     }},
    {"DigestMismatchInTheMiddle",
     [] {
         Body b = ThreeFiles();
         b.list[1].hash[0] ^= 1;
         b.boxes = {"dir\\b.txt"};
         return b;
     }},
    {"FirstObjectShorterThanListed",
     [] {
         // The next object starts where the list says the first still goes on.
         Body b = ThreeFiles();
         b.list[0].size += 10;
         b.list[1].size -= 10;
         return b;
     }},
    {"FirstObjectLongerThanListed",
     [] {
         Body b = ThreeFiles();
         b.list[0].size -= 10;
         b.list[1].size += 10;
         return b;
     }},
    {"ListGivesMoreThanEveryObject",
     [] {
         Body b = ThreeFiles();
         for (File& f : b.list)
             f.size = 2000000;
         return b;
     }},
    {"ListGivesMoreThanTheBigObject",
     [] {
         Body b = BigObject(MostlyLetters(450000, 16));
         b.list[0].size = 20000000;
         return b;
     }},
    {"DecodesLongerThanListed",
     [] {
         Body b = ThreeFiles();
         b.list[2].length = 1000;
         b.boxes = {"Unable to download..."};
         return b;
     }},
    {"LaterFileCannotBeCreated",
     [] {
         Body b = ThreeFiles();
         b.list[1].path = u"blocked\\b.txt"; // "blocked" is a file
         b.boxes = {std::to_string(os::NotAFolderError())};
         return b;
     }},
    {"LaterFileCannotBeCreatedWhileTheBodyArrives",
     [] {
         // Judged while the body still comes (the window is full): one box, and the request ends
         // with it.
         Body b = ThreeFiles();
         b.list[1].path = u"blocked\\b.txt";
         b.window = b.list[0].size + 1;
         b.chunkSize = b.bytes.size();
         b.boxes = {std::to_string(os::NotAFolderError())};
         return b;
     }},
    {"LaterPathOutsideTheInstallation",
     [] {
         Body b = ThreeFiles();
         b.list[2].path = u"..\\escaped.bin";
         b.boxes = {"Unable to download..."};
         return b;
     }},
    {"BodyEndsInsideAnObject",
     [] {
         Body b = ThreeFiles();
         b.bytes.resize(ObjectStart(b, 2) + 50);
         return b;
     }},
    {"EntryWithoutSizeIsSkipped",
     [] {
         Body b = ThreeFiles();
         File skipped = EntryFor(u"skipped.txt", "x");
         skipped.size = 0;
         b.list.insert(b.list.begin() + 1, skipped);
         return b;
     }},
    {"MoreThanTheDecodeWindow",
     [] {
         // The cutter waits for the oldest object before it starts one that does not fit.
         Body b = ThreeFiles();
         b.list[1].hash[0] ^= 1;
         b.window = b.list[0].size + 1;
         b.chunkSize = b.bytes.size();
         b.boxes = {"dir\\b.txt"};
         return b;
     }},
    {"BigObjectInSevenByteChunks",
     [] {
         Body b = BigObject(MostlyLetters(450000, 7));
         b.chunkSize = 7;
         return b;
     }},
    {"BigObjectCutInsideEveryBlockMarker",
     [] {
         Body b = BigObject(MostlyLetters(450000, 8));
         for (size_t at : MarkerBytes(b.bytes))
             b.cuts.push_back(at + 3);
         b.cuts.push_back(2); // and inside the stream header
         return b;
     }},
    {"BigObjectWithChanceMarkersInItsBlocks", [] { return BigObject(ChanceMarkerContent(250000, 9)); }},
    {"BigObjectWithACorruptBlock",
     [] {
         Body b = BigObject(MostlyLetters(450000, 10));
         for (size_t i = 150000; i < 150100; ++i)
             b.bytes[i] = static_cast<char>(~b.bytes[i]);
         b.boxes = {"BZ_Error: -4"};
         return b;
     }},
    {"BigObjectWithACorruptBlockFoundWhileTheWindowIsFull",
     [] {
         Body b = BigObject(MostlyLetters(450000, 10));
         b.bytes[200000] = static_cast<char>(~b.bytes[200000]);
         b.window = 3 << 20;
         b.chunkSize = 5000;
         b.boxes = {"BZ_Error: -4"};
         return b;
     }},
    {"BigObjectWithACorruptBlockMarker",
     [] {
         // The scan misses the block: the one before runs into it and does not decode.
         Body b = BigObject(MostlyLetters(450000, 19));
         const size_t marker = MarkerBytes(b.bytes).at(2);
         b.bytes[marker + 2] = static_cast<char>(b.bytes[marker + 2] ^ 0x10);
         b.boxes = {"BZ_Error: -4"};
         return b;
     }},
    {"BigObjectWithACorruptFirstBlockMarker",
     [] {
         Body b = BigObject(MostlyLetters(450000, 20));
         b.bytes[6] = static_cast<char>(b.bytes[6] ^ 0x01);
         b.boxes = {"BZ_Error: -4"};
         return b;
     }},
    {"BigObjectWithAWrongStreamCrc",
     [] {
         Body b = BigObject(MostlyLetters(450000, 21));
         b.bytes[b.bytes.size() - 2] = static_cast<char>(b.bytes[b.bytes.size() - 2] ^ 0x01);
         b.boxes = {"BZ_Error: -4"};
         return b;
     }},
    {"BigObjectLongerThanListed",
     [] {
         Body b = BigObject(MostlyLetters(450000, 23));
         b.list[0].size -= 1000;
         return b;
     }},
    {"CorruptBigObjectLongerThanListed",
     [] {
         // The damage comes before the listed size ends: its box, not the silent refusal.
         Body b = BigObject(MostlyLetters(450000, 22));
         b.list[0].size -= 1000;
         b.bytes[150000] = static_cast<char>(~b.bytes[150000]);
         b.boxes = {"BZ_Error: -4"};
         return b;
     }},
    {"CorruptBigObjectShorterThanListed",
     [] {
         // Its end comes with the end of the reply, before the listed size.
         Body b = BigObject(MostlyLetters(100000, 17));
         b.list[0].size = 20000000;
         for (size_t i = b.bytes.size() / 2; i < b.bytes.size() / 2 + 16; ++i)
             b.bytes[i] = static_cast<char>(~b.bytes[i]);
         b.boxes = {"BZ_Error: -4"};
         return b;
     }},
    {"BigObjectOfOtherContent",
     [] {
         Body b = BigObject(MostlyLetters(450000, 11));
         b.list[0].hash[0] ^= 1;
         b.boxes = {"big.bin"};
         return b;
     }},
    {"BigObjectDecodesLongerThanListed",
     [] {
         Body b = BigObject(MostlyLetters(450000, 12));
         b.list[0].length = 300000;
         b.boxes = {"Unable to download..."};
         return b;
     }},
    {"BigObjectThenTheNextObject",
     [] {
         Body b = BigObject(MostlyLetters(450000, 13));
         b.bytes += Bzip2("next");
         return b;
     }},
    {"ListGivesMoreThanTheBigObjectAndTextFollowsIt",
     [] {
         Body b = BigObject(MostlyLetters(450000, 24));
         b.list[0].size = 20000000;
         b.bytes += "and then some";
         return b;
     }},
    {"BigObjectWithABlockOfLongRuns", [] { return LongRunsObject(); }},
    {"BigObjectWithABlockOfLongRunsDecodesLongerThanListed",
     [] {
         // Refused inside the block the update thread decodes again into the output.
         Body b = LongRunsObject();
         b.list[0].length = 30 << 20;
         b.boxes = {"Unable to download..."};
         return b;
     }},
    {"ZstdAndBzip2ObjectsBackToBack", [] { return MixedCodecs(); }},
    {"ZstdObjectsInOneByteChunks",
     [] {
         Body b = MixedCodecs();
         b.chunkSize = 1;
         return b;
     }},
    {"DamagedZstdObject",
     [] {
         Body b = MixedCodecs([](const std::string& c) {
             std::string object = ZstdCompress(c);
             object[object.size() / 2] = static_cast<char>(~object[object.size() / 2]);
             return object;
         });
         b.boxes = {"ZSTD_Error: 20"};
         return b;
     }},
    {"ZstdObjectWithTrailingBytes",
     [] {
         Body b = MixedCodecs([](const std::string& c) { return ZstdCompress(c) + "more"; });
         b.boxes = {"ZSTD_Error: 72"};
         return b;
     }},
    {"ZstdObjectWhoseWindowPassesTheBound",
     [] {
         const std::string big(9 << 20, 'w');
         Body b = MixedCodecs([&big](const std::string&) { return ZstdCompress(big, 1, 24); });
         b.list[2] = ZstdEntry(u"dir\\c.bin", big, ZstdCompress(big, 1, 24));
         b.boxes = {"ZSTD_Error: 16"};
         return b;
     }},
    {"TruncatedZstdObjectBeforeAnother",
     [] {
         Body b = MixedCodecs();
         const std::string content = MostlyLetters(20000, 4);
         std::string second = ZstdCompress(content);
         second.resize(second.size() - 5);
         b.list[1] = ZstdEntry(u"dir\\b.txt", content, second);
         b.bytes = b.bytes.substr(0, ObjectStart(b, 1)) + second + ZstdCompress(MostlyLetters(90000, 3));
         b.old = {{"dir/b.txt", "the old b"}};
         b.boxes = {"ZSTD_Error: 20"}; // the next frame's bytes do not continue it
         return b;
     }},
    {"TextReplyWhereAZstdObjectBegins",
     [] {
         Body b = MixedCodecs();
         b.bytes.resize(ObjectStart(b, 1));
         b.bytes += "Missing dir/b.txt.zst";
         return b;
     }},
    {"BigZstdObjectFetchedAlone",
     [] {
         Body b = MixedCodecs();
         b.kind = FileReceiver::Body::OneObject;
         b.bytes = b.bytes.substr(ObjectStart(b, 2));
         b.list.erase(b.list.begin(), b.list.begin() + 2);
         return b;
     }},
    {"TextReplyForABigObject",
     [] {
         Body b = BigObject(MostlyLetters(450000, 14));
         b.bytes = "Missing big.bin.bz2";
         return b;
     }},
    {"BigObjectCutShort",
     [] {
         Body b = BigObject(MostlyLetters(450000, 15));
         b.bytes.resize(b.bytes.size() - 1000);
         return b;
     }},
};

// Every box as the player reads it: a decoder error's text is the chunk it was found in, which
// depends on where the transfer cut the body.
class BoxLog : public platform::IMessageSink
{
public:
    BoxLog() { platform::SetMessageSink(this); }
    ~BoxLog() override { platform::SetMessageSink(nullptr); }
    void Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon) override
    {
        const std::string c = platform::ToUtf8(caption);
        const bool decoderBox = c.rfind("BZ_Error: ", 0) == 0 || c.rfind("ZSTD_Error: ", 0) == 0;
        boxes.push_back(decoderBox ? c : c + " | " + platform::ToUtf8(text));
    }

    std::vector<std::string> boxes;
};

struct Outcome
{
    bool finished = false;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages; // caption | text
    ptrdiff_t index = 0;
    bool textReply = false, endedAtEnd = false, endedClean = false, mismatch = false;
    // Where the request went through: what the window shows at its end. A stopped one ends with
    // its box, and the run's failure then sets the window; a text reply brings the request again.
    int64_t received = 0;
    std::string status, transfer;
    int64_t filePosition = 0, fileMax = 0, totalPosition = 0;
    std::vector<std::string> faults; // of the bars and the status, after any chunk

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << "finished " << o.finished << ", index " << o.index << ", text reply " << o.textReply << ", ended "
        << o.endedAtEnd << "/" << o.endedClean << ", mismatch " << o.mismatch << ", received " << o.received << "\n"
        << "  status " << o.status << ", transfer " << o.transfer << ", file bar " << o.filePosition << "/" << o.fileMax
        << ", total bar " << o.totalPosition << "\n";
    for (const auto& [path, content] : o.files)
        out << "  file " << path << " (" << content.size() << " bytes)\n";
    for (const std::string& m : o.messages)
        out << "  box " << (m.size() > 160 ? m.substr(0, 80) + " ... " + m.substr(m.size() - 60) : m) << "\n";
    for (const std::string& f : o.faults)
        out << "  fault " << f << "\n";
    return out;
}

// What the window is to show after each chunk, against what came and what it showed before.
class Watch
{
public:
    explicit Watch(const std::vector<File>& list) : list(list) {}

    void After(size_t fed, const PendingStatus& shown, std::vector<std::string>& faults)
    {
        const std::string at = " after " + std::to_string(fed) + " bytes";
        if (shown.totalPosition < total || shown.totalPosition > static_cast<int64_t>(fed))
            faults.push_back("total bar " + std::to_string(shown.totalPosition) + at);
        total = shown.totalPosition;
        ptrdiff_t named = -1;
        for (size_t i = 0; i < list.size(); ++i)
            if (!list[i].path.empty() && shown.statusText.ends_with(list[i].path))
                named = static_cast<ptrdiff_t>(i);
        if (named < file)
            faults.push_back("status back to " + platform::ToUtf8(shown.statusText) + at);
        if (named == file && shown.filePosition < filePosition)
            faults.push_back("file bar back to " + std::to_string(shown.filePosition) + at);
        if (shown.filePosition > shown.fileMax)
            faults.push_back("file bar past its end" + at);
        file = named;
        filePosition = shown.filePosition;
    }

private:
    const std::vector<File>& list;
    int64_t total = 0, filePosition = 0;
    ptrdiff_t file = -1;
};

// afterChunk sees what the window is to show after each chunk the receiver took.
Outcome Receive(const Body& body, unsigned decoders,
                const std::function<void(size_t end, const PendingStatus& shown)>& afterChunk = {})
{
    // The installation is a folder of the tree, so that a file written outside it would show.
    std::map<std::string, std::string> before{{"inst/blocked", "a file where a folder is wanted"}};
    for (const auto& [path, content] : body.old)
        before["inst/" + path] = content;
    TempTree tree(before);
    fs::create_directory(tree.Path() / "inst" / "dir");
    ScopedCurrentDir cwd(tree.Path() / "inst");
    EngineRig rig;
    FileReceiver& receiver = rig.Receiver();
    BoxLog boxes;
    receiver.SetDecoders(decoders, body.window);
    std::vector<File> list = body.list;
    list.push_back(File());
    int64_t toFetch = 0;
    for (const File& f : list)
        toFetch += f.size;
    receiver.Begin(list.data(), toFetch);
    rig.Report().StartSampling();

    std::vector<size_t> bounds = body.cuts;
    for (size_t at = body.chunkSize; at < body.bytes.size(); at += body.chunkSize)
        bounds.push_back(at);
    bounds.push_back(body.bytes.size());
    std::sort(bounds.begin(), bounds.end());

    Outcome o;
    Watch watch(list);
    receiver.StartRequest(body.kind);
    size_t pos = 0;
    bool ok = true;
    for (size_t end : bounds) {
        if (end <= pos)
            continue;
        const std::string chunk = body.bytes.substr(pos, end - pos);
        ok = receiver.WriteFileData(chunk.data(), chunk.size()) == chunk.size();
        // The reply pauses after each chunk: blocks decoded meanwhile are written.
        ok = ok && receiver.WhileWaiting();
        pos = end;
        watch.After(end, rig.Report().Pending(), o.faults);
        if (ok && afterChunk)
            afterChunk(end, rig.Report().Pending());
        if (!ok)
            break;
    }
    o.finished = receiver.FinishRequest() && ok;
    rig.Report().Wait();
    o.index = receiver.currentFile - list.data();
    o.textReply = receiver.TextReply();
    if (o.finished) { // only a request that went through asks where it ended
        o.endedAtEnd = receiver.EndedAt(&list.back());
        o.endedClean = receiver.EndedAt(receiver.currentFile);
    }
    o.mismatch = receiver.HashMismatch();
    // After a text reply, received counts the bytes taken before it, and those depend on where
    // the chunks ended.
    if (o.finished)
        o.received = receiver.Received();
    if (o.finished) {
        const PendingStatus& shown = rig.Report().Pending();
        watch.After(pos, shown, o.faults);
        o.status = platform::ToUtf8(shown.statusText);
        o.transfer = platform::ToUtf8(shown.transferText);
        o.filePosition = shown.filePosition;
        o.fileMax = shown.fileMax;
        o.totalPosition = shown.totalPosition;
    }
    receiver.End();

    o.messages = boxes.boxes;
    for (const auto& e : fs::recursive_directory_iterator(tree.Path()))
        if (e.is_regular_file() && !e.is_symlink()) {
            const std::string name = fs::relative(e.path(), tree.Path()).generic_string();
            o.files[name] = tree.Read(name);
        }
    return o;
}

class CutBodies : public ::testing::TestWithParam<std::tuple<Case, unsigned>>
{
};

TEST_P(CutBodies, LeaveTheFilesAndBoxesOfTheSinglePass)
{
    const auto& [c, decoders] = GetParam();
    const Body body = c.make();
    const Outcome single = Receive(body, 1);
    std::vector<std::string> captions;
    for (const std::string& m : single.messages)
        captions.push_back(m.substr(0, m.find(" | ")));
    ASSERT_EQ(captions, body.boxes) << single;
    ASSERT_TRUE(single.faults.empty()) << single;

    const Outcome cut = Receive(body, decoders);
    EXPECT_EQ(cut, single) << "cut:\n" << cut << "single pass:\n" << single;
}

INSTANTIATE_TEST_SUITE_P(Bodies, CutBodies, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(2u, 4u)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "Decoders";
                         });

TEST(CutBody, NamesTheFileStillArrivingOnceTheOneBeforeIsJudged)
{
    // The window holds the first object alone, so the two before the third are judged while it is
    // cut: its status comes while its bytes still arrive, as the single pass shows it.
    Body b = ThreeFiles(3000);
    b.window = b.list[0].size + 1;
    const size_t insideThird = ObjectStart(b, 2) + 1000;
    b.cuts = {insideThird};
    b.chunkSize = b.bytes.size();
    std::map<unsigned, std::string> status;
    for (unsigned decoders : {1u, 2u})
        Receive(b, decoders, [&](size_t end, const PendingStatus& shown) {
            if (end == insideThird)
                status[decoders] = platform::ToUtf8(shown.statusText) + " " + std::to_string(shown.fileMax);
        });
    EXPECT_EQ(status[1], "Downloading dir\\c.bin " + std::to_string(b.list[2].size));
    EXPECT_EQ(status[2], status[1]);
}

} // namespace
