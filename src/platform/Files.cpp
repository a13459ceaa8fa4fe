#include "Files.h"

#include "ErrorText.h"

namespace platform {

std::u16string ExtractFilePath(const std::u16string& path)
{
    size_t pos = path.find_last_of(u"\\/:");
    return pos == std::u16string::npos ? std::u16string() : path.substr(0, pos + 1);
}

std::u16string ExtractFileName(const std::u16string& path)
{
    return path.substr(ExtractFilePath(path).size());
}

std::u16string FileErrorText(int error)
{
    if (error == kRefusedTarget)
        return u"It is a link, lies behind a link, or is not a regular file; the launcher does not write through it.";
    return ErrorText(error);
}

} // namespace platform
