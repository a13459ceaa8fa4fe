/*
 * Runs PHP as a direct child process: Start packs its arguments into ChildOptions, and the other
 * calls go straight to the ChildProcess in State. PHP and the test see the same file system, so
 * HostPath changes nothing.
 */
#include "support/os/PhpProcess.h"

#include "platform/ChildProcess.h"

namespace os {

std::string HostPath(const std::filesystem::path& path)
{
    return path.string();
}

struct PhpProcess::State
{
    platform::ChildProcess child;
};

PhpProcess::PhpProcess() : state(std::make_unique<State>()) {}

// Defined here because unique_ptr needs the complete State to delete it.
PhpProcess::~PhpProcess() = default;

bool PhpProcess::Start(const std::vector<std::string>& argv, const std::string& workingDirectory,
                       const std::string& outputFile, const std::vector<std::pair<std::string, std::string>>& environment,
                       std::string& error)
{
    platform::ChildOptions options;
    options.workingDirectory = workingDirectory;
    options.outputFile = outputFile;
    options.environment = environment;
    return state->child.Start(argv, options, error);
}

bool PhpProcess::Running()
{
    return state->child.Running();
}

void PhpProcess::Kill()
{
    state->child.Kill();
}

} // namespace os
