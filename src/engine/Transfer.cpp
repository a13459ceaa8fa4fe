/*
 * Receives bzip2 objects over HTTP and turns them into files on disk, with an MD5 check on the
 * way. The transfer library hands each chunk to the write callback, which decodes it, feeds the
 * plain bytes to the digest and the open file, and at the end of a stream moves the thread object
 * on to the next listed file. Decoder, digest, output file and counters live in that thread
 * object, so they carry over from one chunk, and from one request, to the next. Building object
 * addresses and hashing local files do not touch this state.
 */
#include "Transfer.h"

#include "Assert.h"
#include "DownloaderThread.h"
#include "Manifest.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

constexpr char kUnit[] = "Units\\DownloaderThread";

const EVP_MD* Md5()
{
    // Fetched once: the implicit fetch of EVP_md5() costs a lookup under a lock on every init,
    // which shows when 100,000 small files are hashed.
    static const EVP_MD* md = [] {
        // The fetched object is kept for the life of the process. Initialising a local static is
        // thread-safe, so checker threads may arrive here together.
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
        return fetched ? fetched : EVP_md5();
    }();
    return md;
}

void StartDigest(TDownloaderThread* t)
{
    // The context is allocated once and reused; the init call below resets it for each file.
    if (!t->md5)
        t->md5.reset(EVP_MD_CTX_new());
    UNIT_ASSERT(t->md5 && EVP_DigestInit_ex(t->md5.get(), Md5(), nullptr) == 1, kUnit, __LINE__);
}

void AddToDigest(TDownloaderThread* t, const char* data, size_t size)
{
    UNIT_ASSERT(EVP_DigestUpdate(t->md5.get(), data, size) == 1, kUnit, __LINE__);
}

void EndStream(TDownloaderThread* t)
{
    // The flag makes a repeated call harmless and keeps the library from ending a stream that was
    // not started.
    if (t->strmActive) {
        BZ2_bzDecompressEnd(&t->strm);
        t->strmActive = false;
    }
}

// False when the stream cannot be started (no memory).
bool StartStream(TDownloaderThread* t)
{
    // An earlier stream has to be released before the structure is cleared, since clearing drops
    // the pointer to its memory. The zeroed allocator fields select the library's default malloc
    // and free.
    EndStream(t);
    t->strm = bz_stream{};
    if (BZ2_bzDecompressInit(&t->strm, 0, 0) != BZ_OK)
        return false;
    t->strmActive = true;
    return true;
}

std::u16string Decimal(long long value)
{
    return platform::FromUtf8(std::to_string(value));
}

// The manifest reader already drops such entries; this keeps a list built any other way from
// writing outside the installation folder.
bool RefuseUnsafePath(const std::u16string& path)
{
    if (IsSafeRelativePath(path))
        return false;
    platform::ShowMessage(u"Refused to write outside the installation folder: " + path, u"Unable to download...",
                          platform::MsgIcon::Error);
    return true;
}

bool WriteOutput(TDownloaderThread* t, const char* data, size_t size)
{
    size_t written = 0;
    int error = 0;
    if (t->file.Write(data, size, written, error))
        return true;
    // The box shows the bytes written against the bytes asked for, with the system's error code as
    // its title.
    platform::ShowMessage(u"n = " + Decimal(static_cast<long long>(written)) + u", sizeof(buffer) - strm.avail_out = " +
                              Decimal(static_cast<long long>(size)),
                          Decimal(error), platform::MsgIcon::Error);
    return false;
}

// The first data of a run (or of a repeated request that starts before any file data came).
bool OpenFirstOutput(TDownloaderThread* t)
{
    File& entry = *t->currentFile;
    // A repeated request can arrive here with the output of the attempt before still open.
    t->file.Close();
    if (RefuseUnsafePath(entry.path))
        return false;
    std::u16string output = entry.path;
    // The launcher cannot overwrite itself while it runs: its new copy goes beside it.
    if (entry.path == platform::ExtractFileName(platform::ExecutablePath()))
        output += u".new";
    int error = 0;
    if (!t->file.Create(output, error)) {
        platform::ShowMessage(t->LangString(11), Decimal(error), platform::MsgIcon::Error);
        return false;
    }
    StartDigest(t);
    UNIT_ASSERT(StartStream(t), kUnit, __LINE__);

    t->SetStatusIndex(-4);
    t->SetTransferLabelsVisible(true);
    t->status.SetStatusText(StatusText(t->LangString(4), entry.path))
        .SetFilePosition(0)
        .SetFileMax(entry.size)
        .SetSpeedText(u"");
    t->SyncApplyStatus();
    // The speed is measured from this count, and received is 0 whenever this function runs.
    t->receivedAtSample = 0;
    return true;
}

// At the end of an object's stream: the file is complete. Returns false when the request must stop.
bool FinishFile(TDownloaderThread* t)
{
    std::array<uint8_t, 16> digest{};
    unsigned length = 0;
    // The digest must be finished before StartDigest resets the same context for the next file.
    UNIT_ASSERT(EVP_DigestFinal_ex(t->md5.get(), digest.data(), &length) == 1, kUnit, __LINE__);
    t->file.Close();
    EndStream(t);
    // A mismatch is recorded and shown, but receiving goes on with the next entry, so the caller
    // has to look at hashMismatch after the request.
    if (digest != t->currentFile->hash) {
        t->hashMismatch = true;
        platform::ShowMessage(u"Hashes mismatch!", t->currentFile->path, platform::MsgIcon::Error);
    }

    // Entries of size 0 have no object in the body and are passed over. The end marker is
    // recognised by its empty path, which also stops the loop: with sizes 700, 0, 0, 300 the first
    // file is followed by the fourth.
    do
        ++t->currentFile;
    while (t->currentFile->size == 0 && !t->currentFile->path.empty());
    File& next = *t->currentFile;
    if (next.path.empty())
        return true; // the end marker: any input left goes to the ended stream and fails there

    if (RefuseUnsafePath(next.path))
        return false;
    int error = 0;
    if (!t->file.Create(next.path, error)) {
        platform::ShowMessage(next.path, Decimal(error), platform::MsgIcon::None);
        return false;
    }
    StartDigest(t);
    UNIT_ASSERT(StartStream(t), kUnit, __LINE__);
    t->status.SetStatusText(StatusText(t->LangString(4), next.path)).SetFilePosition(0).SetFileMax(next.size);
    return true;
}

size_t ReceiveChunk(TDownloaderThread* t, char* data, size_t n)
{
    // received stays 0 until a chunk has been handled or an object has ended before a text reply,
    // so a request repeated before that opens the first file again.
    if (t->received == 0 && !OpenFirstOutput(t))
        return 0;

    char buffer[kTransferBufferSize];
    bz_stream& strm = t->strm;
    strm.next_in = data;
    strm.avail_in = static_cast<unsigned>(n);
    while (strm.avail_in > 0) {
        // Remembered for the text reply case below, where it tells how much of the chunk came
        // before the bytes that were refused.
        const unsigned inputLeft = strm.avail_in;
        strm.next_out = buffer;
        strm.avail_out = sizeof buffer;
        t->lastBzResult = BZ2_bzDecompress(&strm);
        // Plain bytes produced by this call; it can be 0 while the decoder is still gathering a
        // block.
        const size_t k = sizeof buffer - strm.avail_out;

        if (t->lastBzResult == BZ_OK) {
            AddToDigest(t, buffer, k);
            if (!WriteOutput(t, buffer, k))
                return 0;
            continue;
        }
        if (t->lastBzResult == BZ_STREAM_END) {
            AddToDigest(t, buffer, k);
            if (!WriteOutput(t, buffer, k))
                return 0;
            // The rest of the chunk, if any, begins the next object.
            const char* rest = strm.next_in;
            // FinishFile clears the stream structure when it starts the next stream, so the unread
            // input is saved first and put back after. If an object ends 10000 bytes into a chunk
            // of 16384, the remaining 6384 go to the next file's decoder.
            const unsigned restSize = strm.avail_in;
            if (!FinishFile(t))
                return 0;
            strm.next_in = const_cast<char*>(rest);
            strm.avail_in = restSize;
            continue;
        }
        if (t->lastBzResult == BZ_DATA_ERROR_MAGIC) {
            // A text reply of the server. The open file and its digest stay for a repeated request.
            EndStream(t);
            t->serverMessage = platform::FromAnsi(std::string_view(data, n));
            // The decoder starts afresh so that a repeated request can feed the open file from the
            // first byte of its object.
            if (!StartStream(t))
                throw platform::Exception("309");
            // Counts only the objects completed before the reply. With text at the very start
            // inputLeft equals n and nothing is added; with 6384 of 16384 bytes left, 10000 are
            // added.
            t->received += static_cast<int64_t>(n - inputLeft);
            return 0;
        }
        // Other decoder errors cannot be resumed: output and stream are closed, and the whole
        // chunk is shown with the error number.
        t->file.Close();
        EndStream(t);
        platform::ShowMessage(platform::FromAnsi(std::string_view(data, n)), u"BZ_Error: " + Decimal(t->lastBzResult),
                              platform::MsgIcon::None);
        return 0;
    }

    t->received += static_cast<int64_t>(n);
    // The library keeps its input count in two 32-bit halves: high 1 and low 5 make 4294967301.
    // The count starts at 0 with each stream, so it is the position within the current object,
    // while received covers all of them.
    const int64_t streamIn =
        static_cast<int64_t>((static_cast<uint64_t>(strm.total_in_hi32) << 32) | strm.total_in_lo32);
    t->status.SetFilePosition(streamIn).SetTotalPosition(t->received);
    t->status.SetTransferText(TransferText(t->received, t->toFetch));

    t->nowTime = platform::QueryPerformanceCounter();
    // The speed is renewed only when more than tickFrequency ticks have passed, and is the average
    // since the last sample: 3,000,000 bytes in 1.5 seconds show as "2.0 MB/s".
    if (t->nowTime - t->sampleTime > t->tickFrequency) {
        const double seconds = double(t->nowTime - t->sampleTime) / double(t->tickFrequency);
        t->status.SetSpeedText(SpeedText(double(t->received - t->receivedAtSample) / seconds));
        t->sampleTime = t->nowTime;
        t->receivedAtSample = t->received;
    }
    t->SyncApplyStatus();
    return n;
}

// Atomic, so the limit can be changed on one thread while another sets up a transfer.
std::atomic<long> stallSeconds{kDefaultStallSeconds};

} // namespace

void SetStallSeconds(long seconds)
{
    stallSeconds = seconds;
}

void LimitStall(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds.load());
}

std::string ObjectAddress(const std::u16string& baseAddress, const std::u16string& path, ObjectForm form)
{
    std::u16string name = path;
    // Listed paths may use either separator; addresses use "/".
    for (char16_t& c : name)
        if (c == u'\\')
            c = u'/';
    const std::string base = platform::ToAnsi(baseAddress);
    if (form == ObjectForm::FileObject) {
        const std::string utf8 = WideToUtf8(name);
        char* escaped = curl_easy_escape(nullptr, utf8.data(), static_cast<int>(utf8.size()));
        const std::string encoded = escaped ? escaped : "";
        curl_free(escaped);
        std::string address = base;
        // The escaping also turns "/" into "%2F", which is undone here: "data\a b.txt" becomes
        // "data%2Fa%20b.txt" and then "data/a%20b.txt". A percent sign in the name itself was
        // escaped to "%25", so it cannot be mistaken for a separator.
        for (size_t pos = 0; pos < encoded.size();) {
            if (encoded.compare(pos, 3, "%2F") == 0) {
                address += '/';
                pos += 3;
            } else {
                address += encoded[pos++];
            }
        }
        return address + ".bz2";
    }
    // Here the suffix is added before escaping and the separators stay escaped: "bin\run.exe"
    // gives "bin%2Frun.exe.bz2".
    const std::string ansi = platform::ToAnsi(name + u".bz2");
    char* escaped = curl_easy_escape(nullptr, ansi.data(), static_cast<int>(ansi.size()));
    std::string encoded = escaped ? escaped : "";
    curl_free(escaped);
    return base + encoded;
}

size_t WriteFileData(char* data, size_t size, size_t count, void* context)
{
    auto* t = static_cast<TDownloaderThread*>(context);
    // No exception may cross the transfer library: keep it for the caller of the request.
    try {
        // A return value other than the chunk's size makes the library end the request with a
        // write error.
        return ReceiveChunk(t, data, size * count);
    } catch (...) {
        t->callbackError = std::current_exception();
        return 0;
    }
}

CURLcode FetchObject(TDownloaderThread* thread)
{
    CurlHandle handle(curl_easy_init());
    if (!handle)
        return CURLE_FAILED_INIT;
    thread->objectUrl = ObjectAddress(thread->params.address, thread->currentFile->path, ObjectForm::FileObject);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, thread);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, WriteFileData);
    curl_easy_setopt(handle.get(), CURLOPT_URL, thread->objectUrl.c_str());
    // No fail-on-error option is set, so the body of an HTTP error reply also reaches the
    // callback, where text without the bzip2 signature is taken as a server message.
    LimitStall(handle.get());
    return curl_easy_perform(handle.get());
}

bool HashLocalFile(const std::u16string& path, std::array<uint8_t, 16>& digest)
{
    platform::FileHandle in;
    int error = 0;
    if (!in.OpenRead(path, error)) {
        platform::ShowMessage(path, Decimal(error), platform::MsgIcon::None);
        return false;
    }
    // One context per thread, reused: checker threads hash many small files.
    thread_local const Md5Context context(EVP_MD_CTX_new());
    // Starting the digest anew also discards whatever an earlier call on this thread left in the
    // context.
    UNIT_ASSERT(context && EVP_DigestInit_ex(context.get(), Md5(), nullptr) == 1, kUnit, __LINE__);
    alignas(64) char buffer[kTransferBufferSize];
    for (;;) {
        // Zero is the end of the file and a negative value a read error; both end the loop.
        const long long n = in.Read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        UNIT_ASSERT(EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(n)) == 1, kUnit, __LINE__);
    }
    unsigned length = 0;
    return EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1;
}

std::u16string TransferText(int64_t received, int64_t toFetch)
{
    char text[160];
    // Each side picks its own unit: 500,000,000 of 2,000,000,000 reads "500 MB of 2.0 GB (25%)".
    int used = received <= 1000000000 ? std::snprintf(text, sizeof text, "%.0lf MB of ", received * 0.000001)
                                      : std::snprintf(text, sizeof text, "%.1lf GB of ", received * 0.000000001);
    used += toFetch <= 1000000000 ? std::snprintf(text + used, sizeof text - used, "%.0lf MB", toFetch * 0.000001)
                                  : std::snprintf(text + used, sizeof text - used, "%.1lf GB", toFetch * 0.000000001);
    // Nothing to fetch but data arriving can only come from a manifest that gives no size.
    const int64_t percent = toFetch != 0 ? (100 * received) / toFetch : 0;
    std::snprintf(text + used, sizeof text - used, " (%u%%)", static_cast<unsigned>(percent));
    return platform::FromUtf8(text);
}
