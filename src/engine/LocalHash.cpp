#include "LocalHash.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

#include <string>

bool HashLocalFile(const std::u16string& path, Md5Value& digest)
{
    platform::FileHandle in;
    int error = 0;
    if (!in.OpenInstalled(path, error)) {
        platform::ShowMessage(path, platform::FromUtf8(std::to_string(error)), platform::MsgIcon::None);
        return false;
    }
    // One context per thread, reused: checker threads hash many small files.
    thread_local Md5Digest md5;
    md5.Start();
    alignas(64) char buffer[65536];
    for (;;) {
        const long long n = in.Read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        md5.Add(buffer, static_cast<size_t>(n));
    }
    return md5.Finish(digest);
}
