#pragma once
// What the launcher's entry needs of Windows around its windows: OLE on the GUI thread (for the
// shell, the image decoder and the web browser) and that thread's message loop.

// OLE on this thread for the object's lifetime.
class OleApartment
{
public:
    OleApartment();
    ~OleApartment();
    OleApartment(const OleApartment&) = delete;
    OleApartment& operator=(const OleApartment&) = delete;

    bool Started() const { return started; }

private:
    bool started;
};

// Dispatches this thread's messages until QuitMessageLoop: the status given there, or 1 when the
// queue could not be read.
int RunMessageLoop();
// Makes RunMessageLoop return 0 once the messages already queued are handled. Any thread: from
// another one it goes through the dispatcher to the GUI thread.
void QuitMessageLoop();
