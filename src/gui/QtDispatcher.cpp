#include "QtDispatcher.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

QtDispatcher::QtDispatcher()
{
    platform::SetDispatcher(this);
}

QtDispatcher::~QtDispatcher()
{
    platform::SetDispatcher(nullptr);
}

void QtDispatcher::Synchronize(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void QtDispatcher::Queue(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}
