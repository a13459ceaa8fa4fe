#include "../InstanceLock.h"

#include <string>
#include <thread>
#include <windows.h>

namespace platform {

// The lock is a named mutex whose name comes from the folder's identity (its volume and file
// index, so that every spelling of the path is one name); the system destroys it with the last
// handle, so a killed launcher leaves none. The holder answers a named event of the same folder.
struct InstanceLock::Native
{
    HANDLE mutex = nullptr;
    HANDLE request = nullptr;
    HANDLE stop = nullptr;
    std::thread answering;
};

namespace {

// "Local\VarnothLauncher-<kind>-<volume>-<index>"; empty when the folder cannot be opened.
std::wstring FolderObjectName(const wchar_t* kind, DWORD& error)
{
    const HANDLE folder =
        ::CreateFileW(L".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(folder, &info);
    error = known ? 0 : ::GetLastError();
    ::CloseHandle(folder);
    if (!known)
        return {};
    auto hex = [](DWORD value) {
        std::wstring text(8, L'0');
        for (int i = 7; i >= 0; --i, value >>= 4)
            text[i] = L"0123456789abcdef"[value & 0xF];
        return text;
    };
    return std::wstring(L"Local\\VarnothLauncher-") + kind + L"-" + hex(info.dwVolumeSerialNumber) + L"-" +
           hex(info.nFileIndexHigh) + hex(info.nFileIndexLow);
}

} // namespace

InstanceLock::InstanceLock() : native(std::make_unique<Native>()) {}

InstanceLock::~InstanceLock()
{
    StopAnswering();
    if (native->mutex)
        ::CloseHandle(native->mutex);
}

void InstanceLock::StopAnswering()
{
    if (native->stop) {
        ::SetEvent(native->stop);
        if (native->answering.joinable())
            native->answering.join();
        ::CloseHandle(native->stop);
        native->stop = nullptr;
    }
    if (native->request) {
        ::CloseHandle(native->request);
        native->request = nullptr;
    }
}

InstanceLock::State InstanceLock::Acquire(int& error)
{
    DWORD code = 0;
    const std::wstring name = FolderObjectName(L"lock", code);
    if (name.empty()) {
        error = static_cast<int>(code);
        return State::Failed;
    }
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) {
        error = static_cast<int>(::GetLastError());
        return State::Failed;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return State::HeldElsewhere;
    }
    native->mutex = mutex;
    return State::Held;
}

void InstanceLock::Answer(std::function<void()> onRequest)
{
    DWORD code = 0;
    const std::wstring name = FolderObjectName(L"front", code);
    if (!native->mutex || native->stop || name.empty())
        return;
    native->request = ::CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    native->stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!native->request || !native->stop)
        return;
    const HANDLE events[2] = {native->stop, native->request};
    native->answering = std::thread([events0 = events[0], events1 = events[1], onRequest = std::move(onRequest)] {
        const HANDLE waited[2] = {events0, events1};
        while (::WaitForMultipleObjects(2, waited, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
            onRequest();
    });
}

bool InstanceLock::AskHolderToComeForward()
{
    DWORD code = 0;
    const std::wstring name = FolderObjectName(L"front", code);
    const HANDLE request = name.empty() ? nullptr : ::OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
    if (!request)
        return false;
    // The start the player just made may take the foreground; the holder may have it from us.
    ::AllowSetForegroundWindow(ASFW_ANY);
    const bool asked = ::SetEvent(request);
    ::CloseHandle(request);
    return asked;
}

} // namespace platform
