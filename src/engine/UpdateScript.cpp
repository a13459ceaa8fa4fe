#include "UpdateScript.h"

#include "Manifest.h"
#include "file_utils.h"
#include "platform/Text.h"

namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsControlOrBreak(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// A name as the shell sees it, single-quoted with "./" in front, so that it never reads as an
// option and a bare name is never looked up in PATH.
std::string ShellName(std::u16string_view name)
{
    return "'./" + platform::ToUtf8(name) + "'";
}

// A manifest path: "\\" separates folders there.
std::string ShellPath(std::u16string_view path)
{
    std::u16string p(path);
    for (char16_t& c : p)
        if (c == u'\\')
            c = u'/';
    return ShellName(p);
}

} // namespace

std::u16string ScriptNameProblem(std::u16string_view name)
{
    if (name.empty())
        return u"it is empty";
    if (name.front() == u'-')
        return u"it begins with \"-\"";
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c == u'"' || c == u'\'')
            return u"it contains a quote character";
        if (c == u'%')
            return u"it contains a percent sign";
        if (c == u'!')
            return u"it contains an exclamation mark";
        if (c == u':')
            return u"it contains a colon";
        if (IsControlOrBreak(c))
            return u"it contains a line break or another control character";
        if (IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
            ++i;
            continue;
        }
        if (IsHighSurrogate(c) || IsLowSurrogate(c))
            return u"it is not valid Unicode text";
    }
    return {};
}

std::u16string ScriptSelfPathProblem(std::u16string_view path, std::u16string_view scriptName)
{
    std::u16string problem = ScriptNameProblem(path);
    if (!problem.empty())
        return problem;
    if (!IsSafeRelativePath(path))
        return u"it does not stay inside the installation folder";
    if (path.back() == u'\\' || path.back() == u'/')
        return u"it names a folder";
    // "update.sh", "./update.sh" and the like would have the script overwrite or start itself.
    std::u16string_view rest = path;
    std::u16string_view last;
    int parts = 0;
    while (!rest.empty()) {
        const size_t end = rest.find_first_of(u"\\/");
        const std::u16string_view part = rest.substr(0, end);
        if (!part.empty() && part != u".") {
            last = part;
            ++parts;
        }
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    }
    if (parts == 0)
        return u"it names no file";
    if (parts == 1 && EqualIgnoringAsciiCase(last, scriptName))
        return u"it names the update script itself";
    return {};
}

std::string UpdateShText(const UpdateScriptInput& input)
{
    const std::string pid = std::to_string(input.processId);
    const std::string exe = ShellName(input.exeName); // a file name of this system, taken as it is
    const std::string path = ShellPath(input.selfPath);
    std::string text = "#!/bin/sh\n";
    // The old launcher is ending on its own: give it a few seconds for an orderly exit, end it
    // if it still runs, and touch its file only once it is gone (about 30 s in all at most).
    // 0 and values above the largest pid are never written: "kill 0" signals the whole group.
    if (input.processId > 0 && input.processId <= 0x7FFFFFFF) {
        const std::string alive = "kill -0 " + pid + " 2>/dev/null";
        const std::string pause = "    sleep 0.1 2>/dev/null || sleep 1\n    tries=$((tries + 1))\n";
        text += "tries=0\n";
        text += "while " + alive + " && [ \"$tries\" -lt 50 ]; do\n" + pause + "done\n";
        text += "if " + alive + "; then kill " + pid + " 2>/dev/null; fi\n";
        text += "while " + alive + " && [ \"$tries\" -lt 300 ]; do\n" + pause + "done\n";
    }
    text += "rm -f -- " + exe + "\n";
    if (input.renameNew)
        text += "mv -f -- " + ShellPath(input.selfPath + u".new") + " " + path + "\n";
    text += "chmod +x -- " + path + "\n";
    text += path + " &\n";
    text += "rm -f -- \"$0\"\n";
    return text;
}

std::string UpdateBatText(const UpdateScriptInput& input)
{
    const std::string path = platform::ToAnsi(input.selfPath);
    std::string text;
    text += "@echo off\r\n";
    text += "chcp 65001\r\n";
    text += "taskkill /PID " + std::to_string(input.processId) + "\r\n";
    text += "ping 127.0.0.1 -n 3 > nul\r\n";
    // Two seconds are not always enough for the old launcher to end (closing its windows alone can
    // take longer). While it runs its file cannot be deleted: try again for up to 28 more seconds,
    // or the old launcher is started again and replaces itself once more, without end.
    const std::string exe = "\"" + WideToUtf8(input.exeName) + "\"";
    const std::string del = "del " + exe + "\r\n";
    text += del;
    text += "set tries=0\r\n";
    text += ":old\r\n";
    text += "if not exist " + exe + " goto gone\r\n";
    text += "if %tries% geq 28 goto gone\r\n";
    text += "set /a tries+=1 > nul\r\n";
    text += "ping 127.0.0.1 -n 2 > nul\r\n";
    text += del;
    text += "goto old\r\n";
    text += ":gone\r\n";
    if (input.renameNew) {
        // ren takes the new name alone: a path there fails, and the launcher would be gone.
        const std::string name = path.substr(path.find_last_of("\\/") + 1);
        text += "ren \"" + path + ".new\" \"" + name + "\"\r\n";
    }
    text += "start \"\" \"" + path + "\"\r\n";
    text += "del update.bat\r\n";
    return text;
}
