#include "LocalCheck.h"

#include "LocalHash.h"
#include "Reporter.h"
#include "RunWindow.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {
constexpr size_t kNamesShown = 20;
}

TCheckerThread::TCheckerThread(bool createSuspended, RunReporter* report, std::mutex* lock, int32_t* nextIndex,
                               std::vector<File>* files, int32_t quick, double savedTimestamp)
    : TThread(createSuspended), quick(quick), savedTimestamp(savedTimestamp), files(files), nextIndex(nextIndex),
      lock(lock), report(report)
{
    StartIfRunning();
}

TCheckerThread::~TCheckerThread()
{
    TerminateAndWait();
}

void TCheckerThread::Execute()
{
    try {
        Check();
    } catch (const std::exception& e) {
        // The entries this worker did not reach stay to be fetched.
        platform::ShowException(e);
    }
}

void TCheckerThread::Check()
{
    // The end marker is the last entry; every worker stops when it takes it.
    const int32_t last = static_cast<int32_t>(files->size()) - 1;
    for (;;) {
        int32_t i;
        {
            std::lock_guard guard(*lock);
            i = *nextIndex;
            position = i;
            if (i < last)
                *nextIndex = i + 1;
            // Under the lock, so the bar only moves forward; the window takes the last one per frame.
            report->SetCheckPosition(i);
        }
        if (i >= last)
            return;

        File& entry = (*files)[i];
        if (entry.size == 0)
            continue; // nothing to fetch for it (the manifest gave no size)
        if (!platform::InstalledFileExists(entry.path))
            continue;
        if (entry.once) {
            entry.size = 0;
            continue;
        }
        if (entry.critical || quick == 0) {
            Md5Value digest{};
            const bool hashed = HashLocalFile(entry.path, md5, digest);
            if (hashed && digest == entry.hash) {
                entry.size = 0;
            } else if (hashed) {
                entry.localHash = digest;
                entry.localHashed = true;
            }
            continue;
        }
        if (quick == 1 && entry.timestamp <= savedTimestamp)
            entry.size = 0;
    }
}

int64_t CheckLocalFiles(RunReporter& report, const platform::TThread& run, std::vector<File>& list, bool quick,
                        double savedTimestamp, unsigned workers)
{
    if (run.Terminated())
        return 0;
    if (workers == 0)
        workers = platform::ProcessorCount();

    // Critical entries first, so they are hashed first.
    size_t k = 0;
    while (k < list.size() && list[k].critical)
        ++k;
    for (size_t i = k + 1; i < list.size(); ++i)
        if (list[i].critical)
            std::swap(list[i], list[k++]);

    report.SetStatus(1);
    report.Pending().SetTotalMax(static_cast<int64_t>(list.size())).SetTotalPosition(0);
    report.Apply();

    // An entry without a size or a path cannot be fetched, and a size of 0 would otherwise read as
    // the end of the list and leave every entry behind it unchecked.
    std::u16string unusable;
    size_t unusableCount = 0;
    for (File& entry : list) {
        if (entry.size <= 0 || entry.path.empty()) {
            if (++unusableCount <= kNamesShown)
                unusable += u"\n\"" + entry.path + u"\"";
            entry.size = 0;
        }
    }
    if (unusableCount > kNamesShown)
        unusable += u"\n... (" + platform::FromUtf8(std::to_string(unusableCount)) + u" in all)";

    std::mutex lock;
    int32_t nextIndex = 0;
    list.push_back(File());
    {
        std::vector<std::unique_ptr<TCheckerThread>> pool;
        for (unsigned w = 0; w < std::max(workers, 1u); ++w)
            pool.push_back(std::make_unique<TCheckerThread>(false, &report, &lock, &nextIndex, &list, quick ? 1 : 0,
                                                            savedTimestamp));
        while (!pool.empty())
            pool.pop_back(); // the destructor waits for the worker
    }

    int64_t toFetch = 0;
    for (const File& entry : list)
        toFetch += entry.size;
    std::erase_if(list, [](const File& entry) { return entry.size == 0; });
    if (!list.empty())
        list.push_back(File());

    if (!unusable.empty()) {
        report.Wait(); // the box finds the bar where the check left it
        platform::ShowMessage(u"The update list gives no size or no path for these files; they were neither checked "
                              u"nor fetched:" +
                                  unusable,
                              u"Warning", platform::MsgIcon::Warning);
    }
    report.Pending().SetStatusText(u"");
    report.Apply();
    return toFetch;
}
