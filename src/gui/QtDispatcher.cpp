/*
 * Hands functions to the GUI thread's event loop, so Post returns before its function runs even on
 * that thread, and destruction drops what is pending.
 */
#include "QtDispatcher.h"

#include <QThread>
#include <QTimer>

QtDispatcher::QtDispatcher()
{
    platform::SetDispatcher(this);
}

QtDispatcher::~QtDispatcher()
{
    platform::SetDispatcher(nullptr);
}

bool QtDispatcher::IsGuiThread() const
{
    return QThread::currentThread() == thread();
}

void QtDispatcher::Post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(const_cast<QtDispatcher*>(this), std::move(fn), Qt::QueuedConnection);
}

// The delay counts from when the queued call is handled, not from this call.
void QtDispatcher::PostAfter(int milliseconds, std::function<void()> fn)
{
    // From another thread the timer starts in this object's thread.
    QMetaObject::invokeMethod(
        this, [this, milliseconds, fn = std::move(fn)]() mutable { QTimer::singleShot(milliseconds, this, std::move(fn)); },
        Qt::QueuedConnection);
}
