// packforge skin: a folder of ID.png pictures becomes the launcher's image pack.
#include "ResourceCommands.h"
#include "config/PackFormat.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <ostream>

namespace packforge {
namespace {

const char* const kUsage =
    "usage: packforge skin EXE DIR\n"
    "\n"
    "Writes the PNG files of DIR, each named by its image id (\"-1.png\" for the background,\n"
    "\"50.png\" ...), into EXE as its scrambled, self-verifying image pack, replacing the pack it\n"
    "holds. Other files are skipped with a warning.\n";

// "-1.png" -> -1. Plain decimal only, so that two files cannot name the same id.
bool ImageId(const std::string& fileName, int32_t& id)
{
    // The shortest accepted name is one digit and ".png", five characters; the check also keeps
    // size() - 4 below from wrapping around.
    if (fileName.size() < 5)
        return false;
    std::string extension = fileName.substr(fileName.size() - 4);
    // tolower is only defined for unsigned char values and EOF, hence the parameter type; "50.PNG"
    // is accepted like "50.png".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".png")
        return false;
    const std::string stem = fileName.substr(0, fileName.size() - 4);
    // Drops a single leading minus for the digit test, so "--1.png" fails on the second one.
    const std::string digits = stem.substr(stem.rfind('-', 0) == 0 ? 1 : 0);
    // A leading zero is refused unless the stem is exactly "0": "007.png" and "-0.png" are both
    // turned down, as they would repeat ids 7 and 0.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }) ||
        (digits[0] == '0' && stem != "0"))
        return false;
    // Parses the stem with its sign. A number outside int32_t, such as 2147483648, sets ec, and
    // the file is then skipped like any other name that is not an id.
    const auto [end, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), id);
    return ec == std::errc() && end == stem.data() + stem.size();
}

} // namespace

int RunSkin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (IsHelp(args)) {
        out << kUsage;
        return 0;
    }
    if (args.size() != 2) {
        err << kUsage;
        return 2;
    }
    const std::string& exe = args[0];
    const std::filesystem::path dir(args[1]);
    try {
        std::error_code ec;
        // The error_code overload returns false instead of throwing, so a missing folder gets the
        // message below.
        if (!std::filesystem::is_directory(dir, ec))
            throw platform::Exception(dir.string() + " is not a folder");
        // Ordered by id, so the pack does not depend on the order in which the folder is listed;
        // -1 comes before 50.
        std::map<int32_t, std::vector<uint8_t>> images;
        for (const auto& item : std::filesystem::directory_iterator(dir)) {
            const std::string name = item.path().filename().string();
            int32_t id = 0;
            if (!item.is_regular_file() || !ImageId(name, id)) {
                err << "warning: skipping " << name << " (not ID.png)\n";
                continue;
            }
            std::vector<uint8_t> png = ReadBinaryFile(item.path());
            // A length of 0 marks data that is no PNG stream. Unlike a file with a foreign name,
            // which is skipped, this ends the command before EXE is opened.
            const size_t length = PngStreamLength(png, 0);
            if (length == 0)
                throw platform::Exception(item.path().string() + " is not a PNG file");
            if (length != png.size())
                err << "warning: " << name << " has " << png.size() - length
                    << " bytes after its PNG stream; dropped\n";
            png.resize(length);
            images.emplace(id, std::move(png));
        }
        if (images.empty())
            throw platform::Exception("No ID.png files in " + dir.string());

        const size_t count = images.size();
        platform::ResourceWriter writer(platform::FromUtf8(exe));
        // The move iterators hand the picture buffers to BuildPack's argument without copying
        // them. Afterwards the map still has its ids but its pictures must not be read.
        writer.Set(platform::ResourceType::RcData, kPackResourceId,
                   BuildPack(std::vector<std::pair<int32_t, std::vector<uint8_t>>>(
                       std::make_move_iterator(images.begin()), std::make_move_iterator(images.end()))));
        writer.Save();
        // std::exception is caught rather than platform::Exception alone because listing the
        // folder can throw std::filesystem::filesystem_error.
        out << "image pack of " << count << " images written into " << exe << "\n";
    } catch (const std::exception& e) {
        err << "packforge skin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace packforge
