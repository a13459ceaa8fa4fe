#pragma once
// Runs one packforge command in-process and keeps what it printed. Test thread only.
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

struct CommandResult
{
    int status;
    std::string out;
    std::string err;
};

using PackforgeCommand = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

inline CommandResult RunCommand(PackforgeCommand command, const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = command(args, out, err);
    return {status, out.str(), err.str()};
}
