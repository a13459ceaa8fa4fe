/*
 * Builds a publication on disk: objects compressed with bzip2 next to a files.xml that lists them.
 * PublishManifest goes through PublishObject for each file, and that takes its entry from
 * SelfEntry, so hash and size are computed in one place. The rig also overrides the executable
 * path for its lifetime.
 */
#include "SelfUpdateRig.h"

#include "Bzip2Util.h"
#include "PhpServer.h"
#include "platform/Digest.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <stdexcept>

std::array<uint8_t, 16> Md5Digest(std::string_view data)
{
    platform::Md5Bytes digest{};
    platform::Md5Hash md5;
    if (!md5.Start() || !md5.Add(data.data(), data.size()) || !md5.Finish(digest))
        throw std::runtime_error("MD5 failed");
    return digest;
}

// install is declared before cwd, so the folder exists when it becomes the current one, and cwd
// leaves it before it is removed.
SelfUpdateRig::SelfUpdateRig(const std::string& exeName, const std::string& oldContent) : cwd(install.Path())
{
    install.Write(exeName, oldContent);
    platform::OverrideExecutablePath(platform::FromUtf8((install.Path() / exeName).string()));
}

SelfUpdateRig::~SelfUpdateRig()
{
    platform::OverrideExecutablePath(u"");
}

File SelfUpdateRig::SelfEntry(const std::u16string& path, const std::string& content)
{
    File entry;
    entry.path = path;
    entry.hash = Md5Digest(content);
    // The size is that of the compressed object, while the hash above covers the uncompressed
    // content.
    entry.size = static_cast<int64_t>(Bzip2Compress(content).size());
    return entry;
}

File PublishObject(const TempTree& published, const std::u16string& path, const std::string& content)
{
    std::u16string name = path;
    // Only the object's file name gets "/"; the returned entry keeps the path as it was passed.
    for (char16_t& c : name)
        if (c == u'\\')
            c = u'/';
    published.Write(platform::ToUtf8(name) + ".bz2", Bzip2Compress(content));
    return SelfUpdateRig::SelfEntry(path, content);
}

namespace {
std::string Hex(const std::array<uint8_t, 16>& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        // High half first: 0x3f becomes "3f".
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string Entry(const char* element, const File& file)
{
    return std::string("<") + element + " path=\"" + platform::ToUtf8(file.path) + "\" hash=\"" + Hex(file.hash) +
           "\" size=\"" + std::to_string(file.size) + "\"/>\n";
}
} // namespace

void PublishManifest(const TempTree& published, const File& self,
                     const std::vector<std::pair<std::u16string, std::string>>& files)
{
    std::string xml = "<files>\n";
    // The self entry is only listed. Its object is not written here, unlike those of the files
    // below.
    if (!self.path.empty())
        xml += Entry("self", self);
    for (const auto& [path, content] : files)
        xml += Entry("file", PublishObject(published, path, content));
    published.Write("files.xml", xml + "</files>\n");
}

std::string SelfUpdateRig::FileBase() const
{
#ifdef _WIN32
    if (!server)
        server = std::make_unique<PhpServer>(published.Path());
    return server->BaseUrl();
#else
    return "file://" + published.Path().string() + "/";
#endif
}
