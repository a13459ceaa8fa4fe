#pragma once
// Fetching the files the local check left in the list: their folders first, then every file
// above the big-file threshold with a GET of its own (continuing what an earlier run kept of it),
// then the rest in batches of just over 18 MiB through the server script download.php. Runs on
// the update thread.
#include "file_utils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FileReceiver;
class Request;
class RunReporter;

// A batch is sent once its sizes add up to more than this.
constexpr int64_t kBatchLimit = 18874368;
// Or once it names this many objects (the most download.php takes in one request), or its list
// of names passes this many bytes: a game of many tiny files would otherwise need one request
// the script refuses, and a long list must stay under the servers' request size (4 MiB in the
// samples) even when it does not compress.
constexpr int64_t kBatchNameLimit = 65536;
constexpr size_t kBatchListLimit = 1 << 20;

struct DownloadJob
{
    std::u16string address;  // the base address
    std::u16string gamePath; // its folder is made if missing
    int64_t toFetch = 0;     // the sum of the listed sizes
};

// True when every listed file came (or the list is empty); false after a failure the user has
// been told of, with status string 3 shown. list is empty or ends with the end marker. request is
// the run's shared transfer handle, for the batches.
bool DownloadFiles(RunReporter& report, FileReceiver& receiver, Request& request, const DownloadJob& job,
                   std::vector<File>& list);

// Creates the folders of all listed paths, parents first.
void CreateFolders(const std::vector<File>& list);

// bzip2 of the first length bytes of text (block size in units of 100 kB).
std::string CompressText(const std::string& text, size_t length, int blockSize, int verbosity, int workFactor);
