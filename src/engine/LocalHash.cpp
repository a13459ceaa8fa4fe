/*
 * Streams a file through an MD5 context in blocks of up to 65536 bytes; HashLocalFile wraps
 * HashInstalledFile and turns its error code into a message box.
 */
#include "LocalHash.h"

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

#include <string>

bool HashInstalledFile(const std::u16string& path, Md5Digest& md5, Md5Value& digest, int& error)
{
    error = 0;
    platform::FileHandle in;
    if (!in.OpenInstalled(path, error))
        return false;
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

bool HashLocalFile(const std::u16string& path, Md5Digest& md5, Md5Value& digest)
{
    int error = 0;
    if (HashInstalledFile(path, md5, digest, error))
        return true;
    // Only the open call is given error, so a digest that fails to finish sets no code here and
    // returns false without a box.
    if (error != 0)
        platform::ShowMessage(path, platform::FromUtf8(std::to_string(error)), platform::MsgIcon::None);
    return false;
}

bool HashLocalFile(const std::u16string& path, Md5Value& digest)
{
    Md5Digest md5;
    return HashLocalFile(path, md5, digest);
}
