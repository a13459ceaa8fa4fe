// The sample game of the Windows end-to-end run: writes the folder it was started in to
// started.txt there, in UTF-8, and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain()
{
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
    FILE* marker = _wfopen(L"started.txt", L"wb");
    if (!marker)
        return 1;
    std::fprintf(marker, "started in %s\n", text.c_str());
    return std::fclose(marker) == 0 ? 0 : 1;
}
