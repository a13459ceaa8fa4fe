#pragma once
// Receiving file objects. WriteFileData is the write callback of every object request: it decodes
// the bzip2 body, hashes and writes each file in one pass, and opens the next listed file at each
// end of a stream, so one body may carry many objects. It and FetchObject run on the update thread
// inside the transfer library's perform call. HashLocalFile keeps its own digest state and may run
// on several checker threads at once.
#include "file_utils.h"

#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TDownloaderThread;

// Output buffer of one WriteFileData call; also the read block of HashLocalFile.
constexpr size_t kTransferBufferSize = 65536;

enum class ObjectForm
{
    // A listed file: the path percent-encoded as UTF-8 with its "/" kept, then ".bz2".
    FileObject,
    // The launcher itself: the path with ".bz2" percent-encoded whole, "/" included.
    UpdaterObject,
};

// A request fails (CURLE_OPERATION_TIMEDOUT) once fewer than one byte a second has arrived for this
// many seconds, so that a server that stops answering ends the run through its failure path
// instead of holding it for ever. A slow transfer that keeps moving is never cut. Tests shorten it.
constexpr long kDefaultStallSeconds = 60;
void SetStallSeconds(long seconds);
// Puts the stall limit on a transfer handle; again after every curl_easy_reset.
void LimitStall(CURL* handle);

// Base address + the object's name in the given form, as the 8-bit text the transfer library takes.
std::string ObjectAddress(const std::u16string& baseAddress, const std::u16string& path, ObjectForm form);

// libcurl write callback; context is the update thread. Returns size * count when the chunk was
// handled, 0 to abort the request (a message box has told the user, or lastBzResult is
// BZ_DATA_ERROR_MAGIC and serverMessage holds the server's text).
size_t WriteFileData(char* data, size_t size, size_t count, void* context);

// One GET of currentFile's object on a handle of its own; the transfer library's result.
// CURLE_FAILED_INIT when no handle could be made.
CURLcode FetchObject(TDownloaderThread* thread);

// MD5 of a local file. False (after a message box naming the path) when it cannot be opened, or
// when the digest cannot be finished. A read error yields the digest of what was read.
bool HashLocalFile(const std::u16string& path, std::array<uint8_t, 16>& digest);

// "5 MB of 20 MB (27%)": received and total in decimal units.
std::u16string TransferText(int64_t received, int64_t toFetch);
