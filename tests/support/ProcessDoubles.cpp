/*
 * Each recorder installs a lambda as a platform hook in its constructor and puts an empty one in
 * its place in its destructor. The lambdas capture this, so two recorders of one kind must not
 * overlap. The mutex lets a hook run on another thread than the reader.
 */
#include "ProcessDoubles.h"

#include "platform/Process.h"
#include "platform/ScriptRunner.h"

TerminateRecorder::TerminateRecorder()
{
    platform::SetTerminateHandler([this] {
        std::lock_guard lock(mutex);
        ++count;
    });
}

TerminateRecorder::~TerminateRecorder()
{
    platform::SetTerminateHandler({});
}

int TerminateRecorder::Count() const
{
    std::lock_guard lock(mutex);
    return count;
}

ScriptStartRecorder::ScriptStartRecorder(std::u16string fail)
{
    platform::OverrideScriptStart(
        [this, fail](const std::u16string& path, const std::u16string& dir, std::u16string& error) {
            std::lock_guard lock(mutex);
            starts.push_back({path, dir});
            error = fail;
            return fail.empty();
        });
}

ScriptStartRecorder::~ScriptStartRecorder()
{
    platform::OverrideScriptStart({});
}

std::vector<ScriptStartRecorder::Start> ScriptStartRecorder::Starts() const
{
    std::lock_guard lock(mutex);
    return starts;
}
