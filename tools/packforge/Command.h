#pragma once
// packforge's commands. A command file registers itself with a static Registration; main()
// looks the command up by name.
#include <functional>
#include <string>
#include <vector>

namespace packforge {

struct Command
{
    std::string name;
    std::string summary; // one line for the overview
    // Arguments after the command name; returns the process exit status.
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Command>& Commands();

struct Registration
{
    explicit Registration(Command command) { Commands().push_back(std::move(command)); }
};

} // namespace packforge
