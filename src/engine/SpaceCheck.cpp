/*
 * Compares the disk space a list of files takes at its peak with what the file system has free,
 * and reports a failure with both figures when it falls short. A list is first reduced to the
 * entries to fetch, then sized in whole blocks against the files already in place.
 */
#include "SpaceCheck.h"

#include "Notices.h"
#include "Reporter.h"
#include "file_utils.h"
#include "platform/DiskSpace.h"

#include <algorithm>

namespace {

uint64_t Blocks(int64_t length, uint64_t block)
{
    if (length <= 0)
        return 0;
    const uint64_t n = static_cast<uint64_t>(length);
    // Rounds up: 5000 bytes in 4096-byte blocks take 8192.
    return (n + block - 1) / block * block;
}

} // namespace

uint64_t SpaceNeeded(const std::vector<PlannedFile>& files, uint64_t block,
                     const std::function<int64_t(const std::u16string&)>& oldLength)
{
    // A reported block size of 0 would divide by zero in Blocks.
    block = std::max<uint64_t>(block, 1);
    uint64_t grows = 0;
    uint64_t beside = 0;
    // A 10000-byte file over one of 5000 with 4096-byte blocks: next is 12288 and old 8192, so
    // grows gets 4096 and beside 8192, 12288 in all. A file that shrinks gives nothing back to
    // grows.
    for (const PlannedFile& file : files) {
        const uint64_t next = Blocks(file.length >= 0 ? file.length : file.size, block);
        const uint64_t old = Blocks(oldLength(file.target), block);
        if (next > old)
            grows += next - old;
        // Written whole under a temporary name while the old file still stands.
        beside = std::max(beside, std::min(next, old));
    }
    return grows + beside;
}

std::vector<PlannedFile> PlannedFiles(const std::vector<File>& list)
{
    std::vector<PlannedFile> files;
    for (const File& entry : list)
        if (entry.size > 0 && !entry.path.empty())
            files.push_back({entry.path, entry.length, entry.size});
    return files;
}

bool EnoughSpace(RunReporter& report, const std::vector<PlannedFile>& files)
{
    if (files.empty())
        return true;
    platform::DiskSpace space;
    int error = 0;
    // Installed files are named from the current folder, the installation; a folder of it mounted
    // from another disk is not told apart.
    if (!platform::FreeDiskSpace(u".", space, error))
        return true;
    const uint64_t need = SpaceNeeded(files, space.block, platform::ExistingFileLength);
    if (need <= space.free)
        return true;
    report.Fail(
        FillNotice(NoticeText(report, Notice::NoRoom), DiskSizeText(need, true), DiskSizeText(space.free, false)));
    return false;
}
