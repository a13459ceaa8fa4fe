#pragma once
// The taskbar button's progress on Windows: the shell's taskbar list (ITaskbarList3) for the
// main form's button, on Windows 7 (version 6.1) and later. Create() gives null on older systems
// or when the shell has no taskbar list. GUI thread only, with COM initialised there.
#include "ui/FormHost.h"

#include <windows.h>

#include <memory>

struct ITaskbarList3;

class Win32Taskbar : public ITaskbar
{
public:
    static std::unique_ptr<Win32Taskbar> Create(HWND button);
    // Takes over the caller's reference to list.
    Win32Taskbar(HWND button, ITaskbarList3* list) : button(button), list(list) {}
    ~Win32Taskbar() override;
    Win32Taskbar(const Win32Taskbar&) = delete;
    Win32Taskbar& operator=(const Win32Taskbar&) = delete;

    void SetProgressState(TaskbarState state) override;
    void SetProgressValue(uint64_t completed, uint64_t total) override;

private:
    HWND button;
    ITaskbarList3* list;
};
