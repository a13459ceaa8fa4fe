// packforge COMMAND [ARGS...]: the publisher's tool.
#include "Command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    auto& commands = packforge::Commands();
    // Commands() is taken by reference, so this sorts the shared list itself and the help shows
    // the commands by name.
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    // argc is tested first, since argv[1] is a null pointer without arguments. Help that was asked
    // for returns 0, a missing command 2.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        std::printf("usage: packforge COMMAND [ARGS...]\n\ncommands:\n");
        for (const auto& c : commands)
            std::printf("  %-10s %s\n", c.name.c_str(), c.summary.c_str());
        std::printf("\n'packforge COMMAND --help' describes a command.\n");
        return argc < 2 ? 2 : 0;
    }
    // The command receives only what follows its name, possibly nothing, and its status becomes
    // the program's.
    for (const auto& c : commands)
        if (c.name == argv[1])
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
    std::fprintf(stderr, "packforge: unknown command '%s' (try 'packforge --help')\n", argv[1]);
    return 2;
}
