/*
 * Gives the resource commands their shared helpers and registers five of them. The Registration
 * objects at the end are built during static initialization, each wrapping a Run function declared
 * elsewhere, so adding a command takes one more such object.
 */
#include "ResourceCommands.h"

#include "Command.h"
#include "platform/Exception.h"
#include "platform/Text.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace packforge {

std::vector<uint8_t> ReadBinaryFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw platform::Exception("Cannot open " + path.string());
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw platform::Exception("Cannot read " + path.string());
    return bytes;
}

bool IsHelp(const std::vector<std::string>& args)
{
    // Matches at any position, even where the word was meant as another option's value.
    for (const auto& a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

bool ArgumentText(const std::string& utf8, std::u16string& text)
{
    text = platform::FromUtf8(utf8);
    // Malformed UTF-8 does not survive the round trip unchanged, so it gives false; text has been
    // overwritten by then.
    return platform::ToUtf8(text) == utf8;
}

namespace {

Command Make(std::string name, std::string summary,
             int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&))
{
    // Binds the standard streams here, so the Run functions write to whatever streams they are
    // given.
    return {std::move(name), std::move(summary),
            [run](const std::vector<std::string>& args) { return run(args, std::cout, std::cerr); }};
}

const Registration settings(Make("settings", "write the settings (address, game path, shortcut) into a launcher",
                                 RunSettings));
const Registration skin(Make("skin", "write a folder of ID.png pictures into a launcher as its image pack", RunSkin));
const Registration strings(Make("strings", "write the interface string tables into a launcher", RunStrings));
const Registration fonts(Make("fonts", "write font files into a launcher as named resources", RunFonts));
const Registration inspect(Make("inspect", "show the resources a launcher executable holds", RunInspect));

} // namespace
} // namespace packforge
