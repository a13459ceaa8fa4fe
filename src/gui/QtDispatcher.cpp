#include "QtDispatcher.h"

#include <QThread>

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
