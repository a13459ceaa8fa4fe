#pragma once
// The engine's update run as a window starts it: created suspended, showing itself in the given
// run window. Called on the GUI thread; the run's own thread starts with Start().
#include "engine/RunWindow.h"
#include "platform/Thread.h"

#include <memory>
#include <string>

std::unique_ptr<platform::TThread> NewUpdateRun(const std::u16string& address, const std::u16string& gamePath,
                                                bool fullCheck, IRunWindow& window, double* savedTimestamp);
