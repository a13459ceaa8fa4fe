#pragma once
// What the update engine may touch of the window: a label, a progress bar, a button and the
// taskbar progress. The Qt controls implement these; tests use recording doubles.
// Every method is called on the GUI thread only (through the dispatcher when the caller is not).
#include <cstdint>
#include <string>

namespace platform {

class ILabel
{
public:
    virtual ~ILabel() = default;
    virtual void SetCaption(const std::u16string& caption) = 0;
    virtual std::u16string Caption() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Visible() const = 0;
    // The status index lives here (n: string n; -n: string n followed by a path; 0: none).
    virtual int Tag() const = 0;
    virtual void SetTag(int tag) = 0;
};

class IProgressBar
{
public:
    virtual ~IProgressBar() = default;
    virtual int64_t Position() const = 0;
    virtual int64_t Max() const = 0;
    virtual void SetPosition(int64_t position) = 0;
    virtual void SetMax(int64_t max) = 0;
};

class IButton
{
public:
    virtual ~IButton() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
};

enum TBPFLAG
{
    TBPF_NOPROGRESS = 0,
    TBPF_INDETERMINATE = 0x1,
    TBPF_NORMAL = 0x2,
    TBPF_ERROR = 0x4,
    TBPF_PAUSED = 0x8,
};

// The taskbar button's progress. There is one per main window, so the window handle of the
// Windows interface is implied by the object.
class ITaskbarList3
{
public:
    virtual ~ITaskbarList3() = default;
    virtual void SetProgressValue(uint64_t completed, uint64_t total) = 0;
    virtual void SetProgressState(TBPFLAG state) = 0;
};

} // namespace platform
