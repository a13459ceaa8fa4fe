/*
 * Owns the one command list, created on the first call so that static Registration objects in
 * other files can add to it in any order of initialisation.
 */
#include "Command.h"

namespace packforge {

std::vector<Command>& Commands()
{
    static std::vector<Command> commands;
    return commands;
}

} // namespace packforge
