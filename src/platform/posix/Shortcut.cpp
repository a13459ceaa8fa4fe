#include "../Shortcut.h"

#include "../Desktop.h"
#include "../Files.h"
#include "../Text.h"
#include "DesktopEntry.h"

namespace platform {
namespace {

// A value of type string: the escapes of the desktop entry format for characters a line cannot
// hold as they are, and a leading blank that would otherwise be trimmed.
std::string EscapeValue(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case ' ':
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One argument of Exec: in double quotes, with the characters that keep their meaning inside
// them ("`$\) escaped; "%" starts a field code anywhere and is doubled. The value escapes of
// EscapeValue apply on top (a "\" of the path ends up as four).
std::string QuoteExecArgument(const std::string& argument)
{
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string DesktopEntryText(const std::u16string& target, const std::u16string& name,
                             const std::u16string& workingFolder, const std::u16string& description)
{
    const std::string program = NativePath(target);
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n";
    text += "Name=" + EscapeValue(ToUtf8(name)) + "\n";
    text += "Comment=" + EscapeValue(ToUtf8(description)) + "\n";
    text += "Exec=" + EscapeValue(QuoteExecArgument(program)) + "\n";
    text += "Path=" + EscapeValue(NativePath(workingFolder)) + "\n";
    text += "Icon=" + EscapeValue(program) + "\n";
    text += "Terminal=false\n";
    text += "Categories=Game;\n";
    return text;
}

void CreateDesktopIcon(const std::u16string& target, const std::u16string& name, const std::u16string& workingFolder,
                       const std::u16string& description)
{
    // A "\" counts as a separator too: paths here turn it into "/".
    if (name.empty() || name.find_first_of(std::u16string_view(u"/\\\0", 3)) != std::u16string::npos)
        return;
    const std::u16string desktop = DesktopDirectory();
    if (desktop.empty())
        return;
    const std::u16string linkPath = desktop + u"/" + name + u".desktop";
    const std::string text = DesktopEntryText(target, name, workingFolder, description);
    FileHandle file;
    int error = 0;
    size_t written = 0;
    if (!file.Create(linkPath, error) || !file.Write(text.data(), text.size(), written, error))
        return;
    file.Close();
    // Desktops start only entries marked as programs.
    MarkExecutable(linkPath);
}

} // namespace platform
