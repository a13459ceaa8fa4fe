// The path checks on any name. The first byte picks how the rest is read (UTF-16LE or UTF-8).
// A path that passes the installation check must stay inside the installation folder as a native
// path and as an object address; a name that passes the script check must carry none of the
// characters that could change what the replacement script does.
#include "FuzzSupport.h"

#include "Manifest.h"
#include "ObjectAddress.h"
#include "UpdateScript.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Turns raw bytes into a name. The wide form takes any 16-bit unit as it comes, unpaired
// surrogates and NULs included, so the checks meet names that no valid UTF-8 could give.
std::u16string ReadName(const uint8_t* data, size_t size, bool wide)
{
    if (!wide)
        return platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    std::u16string name;
    // Low byte first: 41 00 gives 0x0041, "A". An odd last byte is dropped.
    for (size_t i = 0; i + 1 < size; i += 2)
        name.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return name;
}

// Looks for a segment that is exactly "..", so "a/.." matches and "a..b" does not. Only '/'
// separates here; a backslash counts as an ordinary character.
bool HasDotDotSegment(std::string_view text)
{
    size_t start = 0;
    // Start may equal the size, which looks at the empty segment after a trailing '/'; the last
    // step sets it to size + 1 and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (text.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

void CheckInstallPath(const std::u16string& path)
{
    // A refused path is a normal outcome; the checks below bind accepted ones only.
    if (!IsSafeRelativePath(path))
        return;
    const std::string native = platform::NativePath(path);
    fuzz::Check(native.empty() || native[0] != '/', "an absolute native path passed");
    fuzz::Check(native.find('\0') == std::string::npos, "a NUL in a path that passed");
    fuzz::Check(!HasDotDotSegment(native), "a \"..\" segment passed");
    // Normalizing is purely textual and needs no such folder on disk: "a/../../b" becomes "../b",
    // whose first part shows the escape.
    const std::filesystem::path normal = std::filesystem::path(native).lexically_normal();
    fuzz::Check(normal.empty() || *normal.begin() != "..", "a path that leaves the folder passed");

    // Must stay the same text as the UTF-16 literal below, since the tail is cut off by this
    // length.
    const std::string base = "http://127.0.0.1:9/game/";
    const std::string address = ObjectAddress(u"http://127.0.0.1:9/game/", path, ObjectForm::FileObject);
    // Also fails for an address shorter than the base, so the substr below cannot be out of range.
    fuzz::Check(address.compare(0, base.size(), base) == 0, "the object address lost its base");
    const std::string tail = address.substr(base.size());
    fuzz::Check(tail.empty() || tail[0] != '/', "an object address that leaves the base");
    fuzz::Check(!HasDotDotSegment(tail), "an object address with a \"..\" segment");
    // Either character would end the path part of the URL, and the server would be asked for
    // another object.
    fuzz::Check(tail.find_first_of("?#") == std::string::npos, "an object address with a query or fragment");
}

void CheckScriptName(const std::u16string& name)
{
    if (!ScriptNameProblem(name).empty())
        return;
    fuzz::Check(!name.empty() && name[0] != u'-', "an empty name or an option passed");
    for (char16_t c : name)
        fuzz::Check(c >= 0x20 && c != 0x7f && c != u'\'' && c != u'"' && c != u'%' && c != u'!' && c != u':',
                    "a script name with a character the script would act on passed");
    UpdateScriptInput input;
    input.processId = 42;
    input.exeName = name;
    input.selfPath = name;
    input.renameNew = true;
    // The self path has rules beyond those for a script name, so a name may pass the first check
    // and stop here.
    if (!ScriptSelfPathProblem(name, u"update.sh").empty())
        return;
    fuzz::Check(IsSafeRelativePath(name), "a self path outside the folder passed");
    fuzz::Check(name != u"update.sh", "the script's own name passed");
    const std::string sh = UpdateShText(input);
    const std::string bat = UpdateBatText(input);
    // The name holds no single quote, as checked above, so an odd count means that a quoted string
    // in the script stays open.
    fuzz::Check(std::count(sh.begin(), sh.end(), '\'') % 2 == 0, "unbalanced quotes in update.sh");
    UpdateScriptInput plain = input;
    // The same input with a harmless name serves as the baseline: any difference in line count can
    // come only from the name.
    plain.exeName = plain.selfPath = u"a";
    const std::string plainBat = UpdateBatText(plain);
    fuzz::Check(std::count(bat.begin(), bat.end(), '\n') == std::count(plainBat.begin(), plainBat.end(), '\n'),
                "a name added lines to update.bat");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // An odd first byte selects UTF-16LE, an even one UTF-8: 01 61 00 reads as "a". Input of one
    // byte gives an empty name, which is checked too.
    const std::u16string name = ReadName(data + 1, size - 1, data[0] & 1);
    CheckInstallPath(name);
    CheckScriptName(name);
    // Folder names as the run builds them: each prefix up to a separator.
    for (size_t pos = 0; (pos = name.find_first_of(u"\\/", pos)) != std::u16string::npos; ++pos)
        if (IsSafeRelativePath(name))
            fuzz::Check(IsSafeRelativePath(name.substr(0, pos)), "a safe path with an unsafe folder");
    return 0;
}
