/*
 * Turns the downloaded update list into a set of File entries plus an optional entry for the
 * launcher itself. ParseManifest normalises the text, has pugixml parse it, takes a leading self
 * element apart from the rest and reads each following sibling element as one file. A failed check
 * shows an error box and returns false, while a malformed timestamp throws instead. An unknown
 * codec does not stop the parse: its message goes back through unknownCodec, so that the caller
 * can replace the launcher first and refuse the list afterwards.
 */
#include "Manifest.h"

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr char16_t kXmlCaption[] = u"Error in XML file!";

void Reject(const std::u16string& text)
{
    platform::ShowMessage(text, kXmlCaption, platform::MsgIcon::Error);
}

// The body as the parser gets it: decoded by its byte-order mark (UTF-8 passes through), every
// line ended by one LF.
std::string NormaliseText(std::string_view body)
{
    std::string text;
    if (body.size() >= 3 && std::memcmp(body.data(), "\xEF\xBB\xBF", 3) == 0) {
        text.assign(body.substr(3));
    } else if (body.size() >= 2 && (body.substr(0, 2) == "\xFF\xFE" || body.substr(0, 2) == "\xFE\xFF")) {
        const bool little = body[0] == '\xFF';
        std::u16string wide;
        // Stopping at i + 1 drops an odd last byte. After FF FE the bytes 41 00 give 0x0041; after
        // FE FF the same unit is stored as 00 41.
        for (size_t i = 2; i + 1 < body.size(); i += 2) {
            auto a = static_cast<unsigned char>(body[i]), b = static_cast<unsigned char>(body[i + 1]);
            wide.push_back(static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b)));
        }
        text = platform::ToAnsi(wide);
    } else {
        text.assign(body);
    }

    std::string joined;
    // The extra byte is for the LF added to a last line that has none; no other step makes the
    // text longer.
    joined.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size();) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            joined.append(text, i, std::string::npos);
            joined.push_back('\n');
            break;
        }
        joined.append(text, i, end - i);
        joined.push_back('\n');
        // CR LF is one line end, and so is a lone CR or LF: "a\r\nb\rc" becomes "a\nb\nc\n".
        i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return joined;
}

// Walks the whole tree without recursion: a deeply nested document must not exhaust the stack.
bool ContainsTimestampElement(const pugi::xml_document& doc)
{
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), "timestamp") == 0)
            return true;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // With no children left, climb to the nearest ancestor that has a next sibling. The
        // document node has neither sibling nor parent, so node becomes null there and the walk
        // ends.
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
    return false;
}

// Returns node itself if it is an element, so a caller advances by passing the next sibling. A
// null node comes back null, which ends the loop over the files.
pugi::xml_node NextElement(pugi::xml_node node)
{
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

// The 32 hexadecimal digits are the 16 bytes of an MD5 digest; text after them is not looked at.
bool IsHashText(std::string_view text)
{
    if (text.size() < 32)
        return false;
    for (size_t i = 0; i < 32; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Longer paths, and paths with an empty folder name, are refused: every folder prefix of a path
// is kept while the folders are made.
constexpr size_t kMaxPathBytes = 4096;

bool PathWithinLimits(std::string_view path)
{
    if (path.size() > kMaxPathBytes)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find_first_of("\\/", start);
        // A separator right where a name should start means an empty folder name: "/a" fails at 0,
        // "a//b" at 2. "a/" has no further separator and is refused below, because start has
        // reached the end.
        if (end == start)
            return false;
        if (end == std::string_view::npos)
            return start == 0 || start < path.size(); // an empty path is not a folder name
        start = end + 1;
    }
}

double ReadTimestamp(const char* text)
{
    // The attribute is the hexadecimal bit pattern of a double.
    std::string_view digits(text);
    bool valid = !digits.empty();
    for (char c : digits)
        valid = valid && std::isxdigit(static_cast<unsigned char>(c));
    // Leading zeros do not count towards the 16 digits that fit in 64 bits, so stoull cannot
    // overflow. For example, 3FF0000000000000 reads as 1.0, and 0 as 0.0.
    const size_t firstSignificant = digits.find_first_not_of('0');
    if (valid && firstSignificant != std::string_view::npos && digits.size() - firstSignificant > 16)
        valid = false;
    if (!valid)
        throw platform::EConvertError("'0x" + std::string(digits) + "' is not a valid integer value");
    uint64_t bits = std::stoull(std::string(digits), nullptr, 16);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One list means the same installation for every player: a name that Windows cannot hold as
// written (a device, a trailing dot or space) is refused on every system, before anything is
// written.
bool AcceptsName(const std::u16string& path)
{
    const std::u16string why = platform::WindowsNameProblem(path);
    if (why.empty())
        return true;
    Reject(u"Invalid path: " + path + u"\n\n" + why +
           u". The launcher installs no list that it could not install as written on every system.");
    return false;
}

// entry.size must be set before this runs, because it bounds the patch sizes; an entry of size 0
// keeps no patch. An unusable patch is skipped without failing the list, since the whole object
// can still be fetched.
void ReadPatches(const pugi::xml_node& node, File& entry)
{
    for (pugi::xml_node patch = node.child("patch"); patch && entry.patches.size() < kMaxPatches;
         patch = patch.next_sibling("patch")) {
        PatchRef ref;
        const std::string_view size = patch.attribute("size").value();
        // At most 18 digits keep stoll in range, as the largest int64_t has 19.
        if (!ReadHashText(patch.attribute("from").value(), ref.from) || size.empty() || size.size() > 18 ||
            size.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        ref.size = std::stoll(std::string(size));
        if (ref.size > 0 && ref.size <= entry.size)
            entry.patches.push_back(ref);
    }
}

} // namespace

bool IsSafeRelativePath(std::u16string_view path)
{
    if (!path.empty() && (path[0] == u'\\' || path[0] == u'/'))
        return false;
    for (char16_t c : path)
        if (c == u':' || c < 0x20)
            return false; // a drive, a stream name, or a character that would cut the native path
    size_t start = 0;
    // The last component sets start to size + 1, which ends the loop. A whole component must equal
    // "..": "a/../b" is refused, "a..b" passes. An empty path passes too.
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

// Shows the message ParseManifest left in unknownCodec, in the same box as its own refusals.
void RefuseList(const std::u16string& text)
{
    Reject(text);
}

bool ParseManifest(std::string_view body, FileSet& files, File& selfEntry, std::u16string* unknownCodec)
{
    const std::string text = NormaliseText(body);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        Reject(platform::FromUtf8(parsed.description()));
        return false;
    }
    if (ContainsTimestampElement(doc)) {
        Reject(u"Invalid XML (contains <timestamp />)!");
        return false;
    }

    const pugi::xml_node root = doc.document_element();
    pugi::xml_node node = NextElement(root.first_child());
    if (node && std::strcmp(node.name(), "self") == 0) {
        selfEntry = File();
        selfEntry.path = Utf8ToWide(node.attribute("path").value());
        ParseHash(selfEntry, node.attribute("hash").value());
        selfEntry.size = node.attribute("size").as_llong(-1);
        selfEntry.length = node.attribute("length").as_llong(-1);
        node = NextElement(node.next_sibling());
    } else {
        selfEntry = File();
    }
    // An empty path means that the list has no self entry, so there is nothing to check and the
    // run skips the replacement.
    if (!selfEntry.path.empty() &&
        (!IsSafeRelativePath(selfEntry.path) || !PathWithinLimits(WideToUtf8(selfEntry.path)))) {
        Reject(u"Invalid path: " + selfEntry.path);
        return false;
    }
    if (!selfEntry.path.empty() && !AcceptsName(selfEntry.path))
        return false;

    files.clear();
    for (; node; node = NextElement(node.next_sibling())) {
        const char* hashText = node.attribute("hash").value();
        if (!IsHashText(hashText)) {
            files.clear();
            Reject(u"Invalid hash: " + platform::FromUtf8(hashText));
            return false;
        }
        const char* pathText = node.attribute("path").value();
        if (!PathWithinLimits(pathText)) {
            files.clear();
            Reject(u"Invalid path: " + platform::FromUtf8(std::string_view(pathText).substr(0, 200)));
            return false;
        }
        // The element's name decides critical, and the mere presence of once sets it, whatever its
        // value. A missing size becomes 0, which the local check later names in its warning and
        // does not fetch.
        File entry(std::strcmp(node.name(), "critical") == 0, static_cast<bool>(node.attribute("once")),
                   Utf8ToWide(pathText), hashText, node.attribute("size").as_llong(0), 0.0);
        entry.length = node.attribute("length").as_llong(-1);
        if (const pugi::xml_attribute codec = node.attribute("codec")) {
            const std::u16string name = Utf8ToWide(codec.value());
            // Only the first unknown name is reported. The entry keeps its default codec, so a
            // caller must not fetch from the list once unknownCodec is filled.
            if (!FindCodec(name, entry.codec) && unknownCodec != nullptr && unknownCodec->empty())
                *unknownCodec =
                    u"The update list asks for the codec \"" + name + u"\" for " + entry.path +
                    u", which this launcher cannot decode. No file was changed: a newer launcher is needed.";
        }
        ReadPatches(node, entry);
        if (!IsSafeRelativePath(entry.path)) {
            files.clear();
            Reject(u"Invalid path: " + entry.path);
            return false;
        }
        if (!AcceptsName(entry.path)) {
            files.clear();
            return false;
        }
        if (pugi::xml_attribute stamp = node.attribute("timestamp")) {
            // A malformed value throws out of ParseManifest, leaving the entries read so far in
            // files.
            entry.timestamp = ReadTimestamp(stamp.value());
            // An endless or undefined time would stay the newest for ever: the quick check would
            // then skip every later change.
            if (!std::isfinite(entry.timestamp)) {
                files.clear();
                Reject(u"Invalid timestamp: " + platform::FromUtf8(stamp.value()) + u" (" + entry.path + u")");
                return false;
            }
        }
        files.insert(std::move(entry));
    }
    // A root without file elements also ends here, with an empty set.
    return true;
}
