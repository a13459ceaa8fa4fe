// The manifest reader on any body. Whatever it accepts must hold only paths that stay inside the
// installation folder; a rejection or a thrown conversion error is a normal outcome.
#include "FuzzSupport.h"

#include "Manifest.h"
#include "platform/Exception.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::QuietMessages messages;
    FileSet files;
    File selfEntry;
    try {
        if (!ParseManifest(std::string_view(reinterpret_cast<const char*>(data), size), files, selfEntry))
            return 0;
    } catch (const platform::Exception&) {
        return 0;
    }
    fuzz::Check(selfEntry.path.empty() || IsSafeRelativePath(selfEntry.path), "unsafe self path accepted");
    for (const File& entry : files)
        fuzz::Check(IsSafeRelativePath(entry.path), "unsafe path accepted");
    return 0;
}
