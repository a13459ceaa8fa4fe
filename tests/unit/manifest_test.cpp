/*
 * Feeds hand-written XML to ParseManifest and checks the entries it yields, the messages it shows
 * and the exceptions it throws. Most tests go through Parse, which gathers the return value, the
 * file set, the self entry and the recorded messages into one Parsed. Refusals take two forms: a
 * list turned down with one message and a false result, which the rejection table covers, and an
 * exception, for which the tests call ParseManifest directly. Small builders put the XML together
 * as plain text, so what they are given must already be escaped.
 */
#include "Manifest.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#ifndef _WIN32
#include <unicode/uloc.h>
#endif

namespace {

// The two differ in letter case and in their end bytes: kHashA starts with 0x01, kHashB starts
// with 0xFE and ends with 0x10. A look at hash[0] or hash[15] therefore tells which one was read,
// and that both cases of hex digits are taken.
const char* kHashA = "0123456789abcdef0123456789abcdef";
const char* kHashB = "FEDCBA9876543210FEDCBA9876543210";

// What one call of ParseManifest left behind. The members start out empty and accepted starts
// false, so a test sees only what that call filled in.
struct Parsed
{
    bool accepted = false;
    FileSet files;
    File self;
    std::vector<RecordedMessage> messages;
};

// The recorder has to exist before the parse to catch its messages, and they are copied out
// because it ends with this function. An exception from ParseManifest passes straight through, so
// a test that expects one calls ParseManifest itself.
Parsed Parse(std::string_view body)
{
    MessageRecorder recorder;
    Parsed p;
    p.accepted = ParseManifest(body, p.files, p.self);
    p.messages = recorder.Messages();
    return p;
}

// Takes the 64 bits as they are, without a numeric conversion: FromBits(1) is the smallest
// positive double, about 4.9e-324, and not 1.0.
double FromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Gives the set's own order an index. The pointers lead into the set, so they hold only while the
// Parsed that owns it lives.
std::vector<const File*> InOrder(const FileSet& files)
{
    std::vector<const File*> out;
    for (const File& f : files)
        out.push_back(&f);
    return out;
}

} // namespace

TEST(ManifestReader, ReadsSelfCriticalOnceAndOrdinaryEntries)
{
    // The entries stand out of path order on purpose, b.dat before a.dat. The hash of a.dat has a
    // 33rd digit, and its tag, normal, is read as an ordinary entry just as file is.
    std::string body = std::string("<files>\n") + "  <self path=\"launcher\" hash=\"" + kHashB + "\" size=\"77\"/>\n" +
                       "  <critical path=\"bin\\game.exe\" hash=\"" + kHashA + "\" size=\"10\" timestamp=\"3FF0000000000000\"/>\n" +
                       "  <file path=\"data\\b.dat\" hash=\"" + kHashB + "\" size=\"20\" once=\"\"/>\n" +
                       "  <normal path=\"Data\\a.dat\" hash=\"" + kHashA + "1\" size=\"30\" timestamp=\"3fe0000000000000\"/>\n" +
                       "</files>\n";
    Parsed p = Parse(body);
    ASSERT_TRUE(p.accepted);
    EXPECT_TRUE(p.messages.empty());

    EXPECT_EQ(p.self.path, u"launcher");
    EXPECT_EQ(p.self.size, 77);
    EXPECT_EQ(p.self.hash[0], 0xFE);
    EXPECT_EQ(p.self.hash[15], 0x10);
    EXPECT_FALSE(p.self.critical);

    auto files = InOrder(p.files);
    ASSERT_EQ(files.size(), 3u);
    // The set is ordered by path without regard to case: by character code "Data" (D is 0x44)
    // would come before "bin" (b is 0x62).
    EXPECT_EQ(files[0]->path, u"bin\\game.exe");
    EXPECT_TRUE(files[0]->critical);
    // Timestamps are the hex digits of a double's bits: 3FF0000000000000 is 1.0 and
    // 3fe0000000000000 is 0.5.
    EXPECT_EQ(files[0]->timestamp, 1.0);
    EXPECT_EQ(files[1]->path, u"Data\\a.dat");
    EXPECT_EQ(files[1]->hash[0], 0x01);
    EXPECT_EQ(files[1]->timestamp, 0.5);
    EXPECT_EQ(files[2]->path, u"data\\b.dat");
    // The attribute's presence counts, not its value: once="" is enough.
    EXPECT_TRUE(files[2]->once);
    EXPECT_FALSE(files[2]->critical);
    EXPECT_EQ(files[2]->timestamp, 0.0);
}

TEST(ManifestReader, KeepsFirstOfTwoPathsDifferingInCase)
{
    std::string body = std::string("<r><file path=\"Data\\A.dat\" hash=\"") + kHashA + "\" size=\"1\"/>" +
                       "<file path=\"data\\a.dat\" hash=\"" + kHashB + "\" size=\"2\"/></r>";
    Parsed p = Parse(body);
    ASSERT_TRUE(p.accepted);
    ASSERT_EQ(p.files.size(), 1u);
    EXPECT_EQ(p.files.begin()->path, u"Data\\A.dat");
    // The sizes tell the entries apart: 1 belongs to the first, so the later one neither replaced
    // it nor changed it.
    EXPECT_EQ(p.files.begin()->size, 1);
}

TEST(ManifestReader, SelfOnlyCountsAsFirstChild)
{
    std::string body = std::string("<r><file path=\"a\" hash=\"") + kHashA + "\" size=\"1\"/>" + "<self path=\"b\" hash=\"" +
                       kHashA + "\" size=\"2\"/></r>";
    Parsed p = Parse(body);
    ASSERT_TRUE(p.accepted);
    // A self element in second place leaves the self entry empty and is read as an ordinary file
    // instead.
    EXPECT_TRUE(p.self.path.empty());
    ASSERT_EQ(p.files.size(), 2u);
    auto files = InOrder(p.files);
    EXPECT_EQ(files[1]->path, u"b");
    EXPECT_FALSE(files[1]->critical);
}

TEST(ManifestReader, LineEndingsAndByteOrderMarkDoNotMatter)
{
    // One line break stands between attributes inside the tag, so line endings are tried there as
    // well as between elements.
    std::string lf = std::string("<r>\n<file path=\"x\" hash=\"") + kHashA + "\" size=\"5\"\n timestamp=\"1\"/>\n</r>\n";
    std::string crlf, cr;
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    for (const std::string& body : {lf, crlf, cr, "\xEF\xBB\xBF" + lf}) {
        Parsed p = Parse(body);
        ASSERT_TRUE(p.accepted);
        ASSERT_EQ(p.files.size(), 1u);
        EXPECT_EQ(p.files.begin()->size, 5);
        // The digits "1" are a bit pattern, not a number, hence FromBits(1).
        EXPECT_EQ(p.files.begin()->timestamp, FromBits(1));
    }
}

TEST(ManifestReader, DefaultsForMissingAttributes)
{
    std::string body = std::string("<r><self path=\"l\" hash=\"") + kHashA + "\"/><file hash=\"" + kHashA + "\"/></r>";
    Parsed p = Parse(body);
    ASSERT_TRUE(p.accepted);
    // A missing size is -1 for the self entry but 0 for a file. A missing path is taken as an
    // empty one, while a missing hash would refuse the list.
    EXPECT_EQ(p.self.size, -1);
    ASSERT_EQ(p.files.size(), 1u);
    EXPECT_EQ(p.files.begin()->path, u"");
    EXPECT_EQ(p.files.begin()->size, 0);
}

TEST(ManifestReader, EmptyRootIsAccepted)
{
    Parsed p = Parse("<files/>");
    EXPECT_TRUE(p.accepted);
    EXPECT_TRUE(p.files.empty());
    EXPECT_TRUE(p.self.path.empty());
}

// One row of the rejection table. The name becomes part of the test's name, so it must be unique
// and hold only letters and digits.
struct Rejection
{
    const char* name;
    std::string body;
    std::string message;
};

// Found by GoogleTest when it prints a parameter; the name stands in for a body that may be long
// or hold NUL bytes.
void PrintTo(const Rejection& r, std::ostream* os)
{
    *os << r.name;
}

class ManifestRejection : public ::testing::TestWithParam<Rejection>
{
};

// Exactly one message is wanted, so reading must not go on to report a second fault, and a refused
// list must leave no entries behind.
TEST_P(ManifestRejection, ShowsItsMessageAndRejects)
{
    Parsed p = Parse(GetParam().body);
    EXPECT_FALSE(p.accepted);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, GetParam().message);
    EXPECT_EQ(p.messages[0].caption, "Error in XML file!");
    EXPECT_EQ(p.messages[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(p.files.empty());
}

// The path goes into the XML unescaped: a control character has to be passed as a reference, such
// as "a&#x1;b".
std::string Entry(const std::string& path, const std::string& hash = kHashA)
{
    return "<file path=\"" + path + "\" hash=\"" + hash + "\" size=\"1\"/>";
}

std::string Stamped(const std::string& path, const std::string& timestamp)
{
    return "<file path=\"" + path + "\" hash=\"" + kHashA + "\" size=\"1\" timestamp=\"" + timestamp + "\"/>";
}

// Builds the message for a path that Windows could not hold as written. Only the device reason
// gets " on Windows" added: "\"CON\" is a device name" becomes "\"CON\" is a device name on
// Windows. The launcher ...". The other reasons name Windows themselves.
std::string Unholdable(const std::string& path, const std::string& why)
{
    const bool device = why.ends_with("is a device name");
    return "Invalid path: " + path + "\n\n" + why + (device ? " on Windows" : "") +
           ". The launcher installs no list that it could not install as written on every system.";
}

// Nested(2) gives "<a><a></a></a>". The elements carry no hash, so read as entries they would be
// refused.
std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s;
}

// BinaryGarbage gives its length, 12, because the text starts with a NUL that would otherwise end
// it. ControlCharacter splits its literal so that the b is not read as part of the hex escape. In
// DeepTimestamp the outer elements lack a hash, yet the message is about the timestamp element, so
// that check comes before the entries are read. The refused timestamps have all exponent bits set,
// which makes them infinities or NaN.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestRejection,
    ::testing::Values(
        Rejection{"NotWellFormed", "<r><file path=\"a\"></r>", "Start-end tags mismatch"},
        Rejection{"Truncated", "<r><file path=\"a\" hash=", "Error parsing element attribute"},
        Rejection{"Empty", "", "No document element found"},
        Rejection{"OnlyComment", "<!-- nothing -->", "No document element found"},
        Rejection{"BinaryGarbage", std::string("\x00\x01\xff\xfe\x80garbage", 12), "No document element found"},
        Rejection{"HtmlErrorPage", "<html><body><h1>Not Found</h1><br></body></html>", "Start-end tags mismatch"},
        Rejection{"TimestampElement",
                  "<r><file path=\"a\" hash=\"" + std::string(kHashA) + "\"><timestamp/></file></r>",
                  "Invalid XML (contains <timestamp />)!"},
        Rejection{"TimestampRoot", "<timestamp/>", "Invalid XML (contains <timestamp />)!"},
        Rejection{"DeepTimestamp", "<r>" + Nested(1000) + "<a><timestamp/></a></r>",
                  "Invalid XML (contains <timestamp />)!"},
        Rejection{"ShortFileHash", "<r>" + Entry("a", "0123") + "</r>", "Invalid hash: 0123"},
        Rejection{"NonHexFileHash", "<r>" + Entry("a", "0123456789abcdef0123456789abcdeg") + "</r>",
                  "Invalid hash: 0123456789abcdef0123456789abcdeg"},
        Rejection{"MissingFileHash", "<r><file path=\"a\" size=\"1\"/></r>", "Invalid hash: "},
        Rejection{"ParentFolder", "<r>" + Entry("..\\outside.txt") + "</r>", "Invalid path: ..\\outside.txt"},
        Rejection{"ParentFolderInside", "<r>" + Entry("data/../../x") + "</r>", "Invalid path: data/../../x"},
        Rejection{"LeadingBackslash", "<r>" + Entry("\\etc\\passwd") + "</r>", "Invalid path: \\etc\\passwd"},
        Rejection{"LeadingSlash", "<r>" + Entry("/etc/passwd") + "</r>", "Invalid path: /etc/passwd"},
        Rejection{"Drive", "<r>" + Entry("C:\\Windows\\x.dll") + "</r>", "Invalid path: C:\\Windows\\x.dll"},
        Rejection{"ControlCharacter", "<r>" + Entry("a&#x1;b") + "</r>",
                  "Invalid path: a\x01"
                  "b"},
        Rejection{"SelfOutside", "<r><self path=\"..\\launcher\" hash=\"" + std::string(kHashA) + "\" size=\"1\"/></r>",
                  "Invalid path: ..\\launcher"},
        Rejection{"InfiniteTimestamp", "<r>" + Stamped("a", "7FF0000000000000") + "</r>",
                  "Invalid timestamp: 7FF0000000000000 (a)"},
        Rejection{"NegativeInfiniteTimestamp", "<r>" + Stamped("a", "fff0000000000000") + "</r>",
                  "Invalid timestamp: fff0000000000000 (a)"},
        Rejection{"NaNTimestamp", "<r>" + Stamped("a", "7FF8000000000001") + "</r>",
                  "Invalid timestamp: 7FF8000000000001 (a)"},
        Rejection{"DeviceName", "<r>" + Entry("data\\CON") + "</r>",
                  Unholdable("data\\CON", "\"CON\" is a device name")},
        Rejection{"DeviceNameWithAnExtension", "<r>" + Entry("nul.txt") + "</r>",
                  Unholdable("nul.txt", "\"nul.txt\" is a device name")},
        Rejection{"NumberedDeviceAsAFolder", "<r>" + Entry("com1/x") + "</r>",
                  Unholdable("com1/x", "\"com1\" is a device name")},
        Rejection{"TrailingDot", "<r>" + Entry("trail.") + "</r>",
                  Unholdable("trail.", "\"trail.\" ends in a dot or a space, which Windows drops")},
        Rejection{"TrailingSpace", "<r>" + Entry("trail ") + "</r>",
                  Unholdable("trail ", "\"trail \" ends in a dot or a space, which Windows drops")},
        Rejection{"DotsAndASpace", "<r>" + Entry(".. \\x") + "</r>",
                  Unholdable(".. \\x", "\".. \" ends in a dot or a space, which Windows drops")},
        Rejection{"ThreeDots", "<r>" + Entry("...\\x") + "</r>",
                  Unholdable("...\\x", "\"...\" ends in a dot or a space, which Windows drops")},
        Rejection{"ForbiddenCharacter", "<r>" + Entry("a|b") + "</r>",
                  Unholdable("a|b", "\"a|b\" holds a character Windows does not allow in a name")},
        Rejection{"SelfDevice", "<r><self path=\"AUX.exe\" hash=\"" + std::string(kHashA) + "\" size=\"1\"/></r>",
                  Unholdable("AUX.exe", "\"AUX.exe\" is a device name")}),
    [](const auto& info) { return info.param.name; });

// Stricter than for files, and reported differently: a bad self hash throws, whereas a bad file
// hash shows a message and returns false. One digit too many, too few, none, and a last digit that
// is not hex are tried.
TEST(ManifestReader, SelfHashMustBeExactlyThirtyTwoHexDigits)
{
    for (const std::string& hash : {std::string(kHashA) + "0", std::string("abc"), std::string(""),
                                   std::string("0123456789abcdef0123456789abcdeX")}) {
        std::string body = "<r><self path=\"l\" hash=\"" + hash + "\" size=\"1\"/></r>";
        FileSet files;
        File self;
        try {
            ParseManifest(body, files, self);
            // Reached only if nothing was thrown. An exception of a type not derived from
            // platform::Exception would leave the test and fail it too.
            ADD_FAILURE() << "accepted " << hash;
        } catch (const platform::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid hash: " + hash);
        }
    }
}

// The 33rd digit is ignored; the first byte still comes from the first two digits, "FE".
TEST(ManifestReader, FileHashMayBeLongerThanThirtyTwoDigits)
{
    Parsed p = Parse("<r>" + Entry("a", std::string(kHashB) + "F") + "</r>");
    ASSERT_TRUE(p.accepted);
    EXPECT_EQ(p.files.begin()->hash[0], 0xFE);
}

TEST(ManifestReader, TimestampThatIsNotHexadecimalThrows)
{
    // Unreadable digits throw, while readable ones that give an infinity or NaN are refused with a
    // message. The 17-digit value is 2 to the 64th, one more than 64 bits can hold; "0x10" and "1
    // " show that neither a prefix nor a trailing space is accepted.
    for (const char* stamp : {"", "xyz", "0x10", "10000000000000000", "1 "}) {
        std::string body = "<r><file path=\"a\" hash=\"" + std::string(kHashA) + "\" timestamp=\"" + stamp + "\"/></r>";
        FileSet files;
        File self;
        EXPECT_THROW(ParseManifest(body, files, self), platform::EConvertError) << stamp;
    }
    // Twenty digits are fine when the leading ones are zeros: what counts is that the value fits
    // 64 bits.
    Parsed p = Parse("<r><file path=\"a\" hash=\"" + std::string(kHashA) + "\" timestamp=\"00003FF0000000000000\"/></r>");
    ASSERT_TRUE(p.accepted);
    EXPECT_EQ(p.files.begin()->timestamp, 1.0);
}

TEST(ManifestReader, SurvivesHugeInput)
{
    // 100,000 nested elements and a 10 MB attribute: read or rejected, never a crash.
    Parsed deep = Parse("<r>" + Nested(100000) + "</r>");
    EXPECT_FALSE(deep.accepted) << "an element without a hash is refused";
    // Here the timestamp element follows the deep nest, so a search for it has to get through all
    // 100,000 levels and out again.
    Parsed deepTimestamp = Parse("<r>" + Nested(100000) + "<timestamp/></r>");
    EXPECT_FALSE(deepTimestamp.accepted);

    std::string big(10 * 1000 * 1000, 'x');
    Parsed wide = Parse("<r><file path=\"" + big + "\" hash=\"" + kHashA + "\" size=\"1\"/></r>");
    EXPECT_FALSE(wide.accepted);
    EXPECT_TRUE(wide.files.empty());
    ASSERT_EQ(wide.messages.size(), 1u);
    EXPECT_EQ(wide.messages[0].caption, "Error in XML file!");
}

TEST(ManifestReader, RefusesPathsOverTheLengthLimitOrWithEmptyFolderNames)
{
    // Every folder prefix of every path is kept while folders are made: a path of many empty
    // names must not cost more than its length.
    const struct
    {
        // The limit is 4096 characters for the whole path, separators included: "a/" and 4094 more
        // are just accepted, 4097 are not. A trailing separator counts as an empty last name, so
        // "a\\" is refused like "a\\\\b".
        std::string path;
        bool accepted;
    } cases[] = {
        {std::string(4096, 'x'), true},
        {std::string(4097, 'x'), false},
        {"a/" + std::string(4094, 'x'), true},
        {"a\\\\b", false},
        {"a//b", false},
        {"a\\", false},
        {"a\\b\\c", true},
        {"data" + std::string(5000, '/') + "x", false},
    };
    for (const auto& c : cases) {
        Parsed p = Parse("<r><file path=\"" + c.path + "\" hash=\"" + kHashA + "\" size=\"1\"/></r>");
        EXPECT_EQ(p.accepted, c.accepted) << c.path.substr(0, 40) << " (" << c.path.size() << " bytes)";
        EXPECT_EQ(p.files.size(), c.accepted ? 1u : 0u) << c.path.substr(0, 40);
    }
}

TEST(ManifestReader, ReadsThePlainLengthWhereItIsGiven)
{
    // Without a length attribute the value is -1, which cannot be mistaken for a real length,
    // unlike the 0 a file gets for a missing size.
    Parsed p = Parse("<r><file path=\"a\" hash=\"" + std::string(kHashA) +
                     "\" size=\"9\" length=\"1234\"/><file path=\"b\" hash=\"" + kHashA + "\" size=\"9\"/></r>");
    ASSERT_TRUE(p.accepted);
    ASSERT_EQ(p.files.size(), 2u);
    EXPECT_EQ(p.files.begin()->length, 1234);
    EXPECT_EQ(std::next(p.files.begin())->length, -1);
}

TEST(ManifestReader, ReadsAnEntrysPatchesAndPassesOverTheOnesItCannotUse)
{
    std::string patches;
    // Pairs of base hash and patch size, set against an entry whose own size is 100. Only the
    // first two can be used; the others each break one rule.
    const std::pair<std::string, std::string> children[] = {
        {kHashB, "40"},                              // kept, upper-case hex
        {kHashA, "100"},                             // kept: as large as the object
        {std::string(kHashA) + "0", "5"},            // not 32 digits
        {kHashA, "101"},                             // larger than the object
        {kHashA, "0"},                               // empty
        {kHashA, "-3"},                              // not a size
        {kHashA, "12x"},                             // not a number
        {"", "5"},                                   // no base
        {kHashA, "9999999999999999999999999999999"}, // beyond any size
    };
    for (const auto& [from, size] : children)
        patches += "<patch from=\"" + from + "\" size=\"" + size + "\"/>";
    Parsed p = Parse("<r><file path=\"a\" hash=\"" + std::string(kHashA) + "\" size=\"100\">" + patches +
                     "</file><file path=\"b\" hash=\"" + kHashA + "\" size=\"9\"/></r>");
    ASSERT_TRUE(p.accepted);
    // An unusable patch is passed over silently and costs neither its entry nor the list, unlike a
    // bad hash on the entry itself.
    EXPECT_TRUE(p.messages.empty());
    ASSERT_EQ(p.files.size(), 2u);
    const File& a = *p.files.begin();
    // The kept patches stay in document order, sizes 40 and then 100, so equality with the entry's
    // size is still allowed.
    ASSERT_EQ(a.patches.size(), 2u);
    EXPECT_EQ(a.patches[0].from[0], 0xFE);
    EXPECT_EQ(a.patches[0].from[15], 0x10);
    EXPECT_EQ(a.patches[0].size, 40);
    EXPECT_EQ(a.patches[1].from[0], 0x01);
    EXPECT_EQ(a.patches[1].size, 100);
    EXPECT_TRUE(std::next(p.files.begin())->patches.empty());
}

TEST(ManifestReader, KeepsNoMorePatchesPerEntryThanItsBound)
{
    std::string body = "<r><file path=\"a\" hash=\"" + std::string(kHashA) + "\" size=\"100\">";
    // Each patch is usable by itself, with size 1 against the entry's 100, so it is the bound that
    // cuts the number down.
    for (size_t i = 0; i < 10000; ++i)
        body += "<patch from=\"" + std::string(kHashA) + "\" size=\"1\"/>";
    Parsed p = Parse(body + "</file></r>");
    ASSERT_TRUE(p.accepted);
    ASSERT_EQ(p.files.size(), 1u);
    EXPECT_EQ(p.files.begin()->patches.size(), kMaxPatches);
}

TEST(ManifestReader, TakesNamesAsOneUnderTheInvariantLocaleWhateverTheUsersLanguage)
{
#ifndef _WIN32
    // A Danish user's locale takes "aa" for "å"; the launcher's comparison must not.
    UErrorCode status = U_ZERO_ERROR;
    // Has to come before the parses, since a comparison that named no locale of its own would pick
    // up this default. ICU calls do nothing when status already holds an error, hence
    // U_ZERO_ERROR.
    uloc_setDefault("da_DK", &status);
#endif
    struct Case
    {
        const char* name;
        const char* first;
        const char* second;
        bool one; // the later entry is dropped, the first kept
    };
    // Case, characters that take no part in the comparison and different encodings of one letter
    // make two names one; a real difference in accent or spelling keeps them apart.
    const Case cases[] = {
        {"case", "Data\\A.dat", "data\\a.dat", true},
        {"soft hyphen", "maps.txt", "map\u00ADs.txt", true},
        {"composed and decomposed", "caf\u00E9.txt", "cafe\u0301.txt", true},
        {"zero-width joiner", "ab.txt", "a\u200Db.txt", true},
        {"Danish aa", "t\u00E5g.txt", "taag.txt", false},
        {"accent", "resume.txt", "r\u00E9sum\u00E9.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = Parse("<r>" + Entry(c.first) + Entry(c.second, kHashB) + "</r>");
        ASSERT_TRUE(p.accepted);
        EXPECT_TRUE(p.messages.empty());
        ASSERT_EQ(p.files.size(), c.one ? 1u : 2u);
        // With two entries their number is proof enough; with one, the path must be the first
        // spelling, character for character.
        if (c.one) {
            EXPECT_EQ(p.files.begin()->path, platform::FromUtf8(c.first));
        }
    }
}
