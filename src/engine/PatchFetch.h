#pragma once
// Patches in place of whole objects. For each file to fetch whose entry lists a patch from the
// content of the file on disk (hashed here: only such entries, only when the file is there), the
// patch is fetched (one GET for a patch above the big-file threshold, batches through
// download.php for the rest, cut by the listed sizes) and applied (PatchApply.h). A file patched
// leaves the list; any failure of a patch (missing, refused, cut short, damaged, another result)
// leaves its entry in the list, so that the run fetches its whole object next, once, and says
// nothing of the patch. The bars count the patches' bytes, from 0 to their sum; the objects'
// count starts again after. Update thread, before DownloadFiles.
#include "file_utils.h"

#include <cstdint>
#include <string>
#include <vector>

class Request;
class RunReporter;

struct PatchSummary
{
    size_t patched = 0;      // files now current
    size_t fellBack = 0;     // patches that failed: their objects stay to fetch
    int64_t fetched = 0;     // bytes of patches received
    int64_t objectsLeft = 0; // the sum of the listed sizes still to fetch
};

// list ends with the end marker (or is empty) and stays so; toFetch is the sum of its sizes.
PatchSummary FetchPatches(RunReporter& report, Request& request, const std::u16string& address, std::vector<File>& list,
                          int64_t toFetch);
