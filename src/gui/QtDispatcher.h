#pragma once
// The platform dispatcher on Qt: Synchronize is a blocking queued call into the GUI thread
// (run in place when already there), Queue a plain queued call. Created on the GUI thread after
// the QApplication; installs itself for its lifetime.
#include "platform/Dispatcher.h"

#include <QObject>

class QtDispatcher : public QObject, public platform::IDispatcher
{
    Q_OBJECT
public:
    QtDispatcher();
    ~QtDispatcher() override;
    void Synchronize(const std::function<void()>& fn) override;
    void Queue(std::function<void()> fn) override;
};
