/*
 * Shows progress on a window's taskbar button through ITaskbarList3, which Windows 7 introduced.
 * Create returns null where that interface cannot be had.
 */
#include "Win32Taskbar.h"

#include <shobjidl.h>
#include <versionhelpers.h>

std::unique_ptr<Win32Taskbar> Win32Taskbar::Create(HWND button)
{
    if (!IsWindows7OrGreater())
        return nullptr;
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&list))))
        return nullptr;
    // HrInit must succeed before other calls on the list. No Win32Taskbar owns the pointer yet, so
    // it is released by hand.
    if (FAILED(list->HrInit())) {
        list->Release();
        return nullptr;
    }
    return std::make_unique<Win32Taskbar>(button, list);
}

Win32Taskbar::~Win32Taskbar()
{
    list->Release();
}

void Win32Taskbar::SetProgressState(TaskbarState state)
{
    list->SetProgressState(button, state == TaskbarState::Normal ? TBPF_NORMAL : TBPF_NOPROGRESS);
}

void Win32Taskbar::SetProgressValue(uint64_t completed, uint64_t total)
{
    list->SetProgressValue(button, completed, total);
}
