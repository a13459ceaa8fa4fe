/*
 * Picks the files that a patch can bring up to date, fetches those patches and takes the patched
 * files off the list. FetchPatches builds one job per file, then requests big patches singly and
 * small ones in batches. Each reply runs through a PatchCutter, which feeds the bytes to
 * PatchApply and marks the jobs that succeeded. Those marks alone decide what leaves the list, so
 * a request that breaks off merely leaves its remaining files to be fetched whole.
 */
#include "PatchFetch.h"

#include "BatchDownload.h"
#include "FileList.h"
#include "LocalHash.h"
#include "Md5.h"
#include "ObjectAddress.h"
#include "PatchApply.h"
#include "Reporter.h"
#include "Request.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned char kFrameMagic[] = {0x28, 0xB5, 0x2F, 0xFD};

struct PatchJob
{
    File* entry = nullptr;
    PatchRef patch{};
    bool applied = false;
};

// One reply body cut into the patches of jobs by their listed sizes. A patch that fails is read
// to its end and dropped, so the ones after it still come; bytes that do not begin like a frame
// (a text reply, "Missing ...") or that pass the last size end the request.
class PatchCutter
{
public:
    // The jobs must stand in the order their patches have in the reply, since only the sizes tell
    // them apart. received is the caller's sum, shared by reference so that the total bar runs on
    // from one request to the next.
    PatchCutter(RunReporter& report, std::vector<PatchJob*> jobs, int64_t& received, int64_t total)
        : report(report), jobs(std::move(jobs)), received(received), total(total)
    {
    }

    size_t Take(const char* data, size_t size)
    {
        for (size_t at = 0; at < size;) {
            if (current >= jobs.size())
                return 0;
            if (got == 0)
                Open();
            PatchJob& job = *jobs[current];
            // Takes no more than the current patch still lacks. With patches of 10 and 20 bytes, a
            // chunk of 15 gives 10 to the first and 5 to the second, whose got is then 5.
            const size_t part = static_cast<size_t>(std::min<int64_t>(job.patch.size - got, size - at));
            // The index counts from the patch's start, not the chunk's, so a beginning split over
            // two chunks is still checked in full.
            for (size_t i = 0; i < part && got + static_cast<int64_t>(i) < 4; ++i)
                if (static_cast<unsigned char>(data[at + i]) != kFrameMagic[got + static_cast<int64_t>(i)])
                    return 0;
            if (live && apply.Feed(data + at, part) == PatchApply::Result::Failed)
                live = false;
            at += part;
            got += static_cast<int64_t>(part);
            received += static_cast<int64_t>(part);
            report.TransferProgress(received, total, got);
            if (got == job.patch.size) {
                // A patch whose listed size is used up before its frame ended is refused by
                // Commit. Abandon runs either way, and got back at 0 makes the next byte open the
                // next job.
                job.applied = live && apply.Commit(job.entry->hash);
                apply.Abandon();
                ++current;
                got = 0;
            }
        }
        return size;
    }

private:
    void Open()
    {
        const File& entry = *jobs[current]->entry;
        // The file is both base and target. When Begin fails, live is false and the patch's bytes
        // are only counted.
        live = apply.Begin(entry.path, entry.path, entry.length);
        report.SetStatus(-4, entry.path);
        report.Pending().SetFilePosition(0).SetFileMax(jobs[current]->patch.size);
    }

    RunReporter& report;
    std::vector<PatchJob*> jobs;
    int64_t& received;
    int64_t total;
    size_t current = 0;
    int64_t got = 0;
    bool live = false;
    PatchApply apply;
};

} // namespace

PatchSummary FetchPatches(RunReporter& report, Request& request, const std::u16string& address, std::vector<File>& list,
                          int64_t toFetch)
{
    PatchSummary summary;
    summary.objectsLeft = toFetch;
    const std::u16string running = platform::ExtractFileName(platform::ExecutablePath());
    // small and the cutters point into jobs, and each job points into list, so neither may be
    // changed until the results are counted.
    std::vector<PatchJob> jobs;
    for (File& entry : list) {
        if (entry.patches.empty() || entry.path.empty() || entry.length <= 0 || entry.length > kPatchMaxBytes ||
            entry.path == running)
            continue;
        // The full check has it; a quick run hashes only these files.
        Md5Value local = entry.localHash;
        Md5Digest md5;
        int error = 0;
        if ((!entry.localHashed && !HashInstalledFile(entry.path, md5, local, error)) || local == entry.hash)
            continue;
        // The first patch that starts from the local content wins, provided it is smaller than the
        // whole object.
        for (const PatchRef& patch : entry.patches)
            if (patch.from == local && patch.size < entry.size) {
                jobs.push_back({&entry, patch});
                break;
            }
    }
    if (jobs.empty())
        return summary;

    int64_t total = 0;
    for (const PatchJob& job : jobs)
        total += job.patch.size;
    report.SetTaskbarState(TaskbarState::Normal);
    report.SetTransferLabelsVisible(true);
    report.Pending().SetTotalPosition(0).SetTotalMax(total).SetSpeedText(u"");
    report.Apply();
    report.StartSampling();
    int64_t received = 0;

    // Big ones singly, as their objects would come; each cut off at its listed size.
    std::vector<PatchJob*> small;
    for (PatchJob& job : jobs) {
        if (job.patch.size <= kBigFileThreshold) {
            small.push_back(&job);
            continue;
        }
        PatchCutter cutter(report, {&job}, received, total);
        Request single;
        single.Get(PatchAddress(address, job.entry->path, job.patch.from),
                   [&cutter](const char* data, size_t size) { return cutter.Take(data, size); });
    }

    // The rest in batches of the size the objects' batches have.
    const std::string script = platform::ToAnsi(address) + "download.php";
    for (size_t first = 0; first < small.size();) {
        std::string names;
        int64_t bytes = 0;
        size_t last = first;
        // The limits are tested before a patch is added, so a batch may pass them by its last one.
        // The first is taken whatever its size, which keeps the outer loop moving.
        while (last < small.size() && (last == first || (bytes <= kBatchLimit && names.size() <= kBatchListLimit &&
                                                         static_cast<int64_t>(last - first) < kBatchNameLimit))) {
            const PatchJob& job = *small[last++];
            names += WideToUtf8(job.entry->path) + PatchSuffix(job.patch.from) + "*";
            bytes += job.patch.size;
        }
        // Drops the "*" after the last name, as it only separates names.
        names.pop_back();
        PatchCutter cutter(report, std::vector<PatchJob*>(small.begin() + first, small.begin() + last), received,
                           total);
        const std::string body = "files=" + PercentEncode(CompressText(names, names.size(), 9, 0, 0));
        request.Post(script, body, [&cutter](const char* data, size_t size) { return cutter.Take(data, size); });
        first = last;
    }

    std::vector<char> patched(list.size(), 0);
    for (const PatchJob& job : jobs) {
        patched[static_cast<size_t>(job.entry - list.data())] = job.applied ? 1 : 0;
        ++(job.applied ? summary.patched : summary.fellBack);
        if (job.applied)
            summary.objectsLeft -= job.entry->size;
    }
    // The end marker stays, so that a run that patched everything ends as one that fetched it.
    std::vector<File> rest;
    // The end marker has an empty path and so never became a job; it moves over with the unpatched
    // entries, whose order is kept.
    rest.reserve(list.size() - summary.patched);
    for (size_t i = 0; i < list.size(); ++i)
        if (!patched[i])
            rest.push_back(std::move(list[i]));
    list = std::move(rest);
    summary.fetched = received;
    return summary;
}
