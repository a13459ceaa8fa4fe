#pragma once
// The platform dispatcher on Qt: the GUI thread is the one this object lives on (create it on
// the GUI thread after the QApplication); posting is a queued call into it. Installs itself for
// its lifetime.
#include "platform/Dispatcher.h"

#include <QObject>

class QtDispatcher : public QObject, public platform::IDispatcher
{
    Q_OBJECT
public:
    QtDispatcher();
    ~QtDispatcher() override;
    bool IsGuiThread() const override;
    void Post(std::function<void()> fn) override;
    void PostAfter(int milliseconds, std::function<void()> fn) override;
};
