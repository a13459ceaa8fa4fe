#include "../Shortcut.h"

#include "../Desktop.h"
#include "Wide.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

namespace platform {
namespace {

// COM for this thread for as long as the object lives; a thread that already has it (in either
// model) keeps it.
class ComScope
{
public:
    ComScope() : result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result))
            ::CoUninitialize();
    }
    bool Usable() const { return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE; }

private:
    HRESULT result;
};

template <typename T>
class ComPtr
{
public:
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
    T** Out() { return &p; }
    T* operator->() const { return p; }
    T* Get() const { return p; }

private:
    T* p = nullptr;
};

} // namespace

void CreateDesktopIcon(const std::u16string& target, const std::u16string& name, const std::u16string& workingFolder,
                       const std::u16string& description)
{
    if (name.empty() || name.find_first_of(std::u16string_view(u"/\\\0", 3)) != std::u16string::npos)
        return;
    const std::u16string desktop = DesktopDirectory();
    if (desktop.empty())
        return;
    ComScope com;
    if (!com.Usable())
        return;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(link.Out()))))
        return;
    const std::wstring program = win32::WidePath(target);
    // A link that did not take its target, folder or icon is not saved: half a shortcut on the
    // desktop is worse than none, and the next start tries again.
    if (FAILED(link->SetDescription(win32::Wide(description).c_str())) || FAILED(link->SetPath(program.c_str())) ||
        FAILED(link->SetWorkingDirectory(win32::WidePath(workingFolder).c_str())) ||
        FAILED(link->SetIconLocation(program.c_str(), 0)))
        return;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))))
        return;
    const std::wstring linkPath = win32::WidePath(desktop + u"\\" + name + u".lnk");
    file->Save(linkPath.c_str(), TRUE);
}

} // namespace platform
