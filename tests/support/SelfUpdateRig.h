#pragma once
// An installation with a "running launcher" for the self-replacement tests: a temporary folder
// that is the current folder, a launcher file in it that the engine takes for its own
// executable, a second folder of published objects, and the doubles for the terminate request
// and the script start. Used on the test's thread.
#include "ProcessDoubles.h"
#include "TempTree.h"
#include "file_utils.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PhpServer;

// The script the launcher leaves behind to swap itself: the one this system runs.
#ifdef _WIN32
inline const std::string kUpdateScript = "update.bat";
#else
inline const std::string kUpdateScript = "update.sh";
#endif

std::array<uint8_t, 16> Md5Digest(std::string_view data);

// Writes content as the object of path in a published folder (objects are stored with "/"
// separators) and returns the matching manifest entry.
File PublishObject(const TempTree& published, const std::u16string& path, const std::string& content);
// Publishes every file (path with "\\" separators -> content) and writes files.xml listing them,
// with self as its self entry when its path is not empty.
void PublishManifest(const TempTree& published, const File& self,
                     const std::vector<std::pair<std::u16string, std::string>>& files);

class SelfUpdateRig
{
public:
    // exeName: the running launcher's file name; its content is oldContent.
    explicit SelfUpdateRig(const std::string& exeName = "tool.exe", const std::string& oldContent = "old launcher");
    ~SelfUpdateRig();

    // The manifest's self entry for content published under path ("\" separators).
    static File SelfEntry(const std::u16string& path, const std::string& content);
    File Publish(const std::u16string& path, const std::string& content)
    {
        return PublishObject(published, path, content);
    }
    void PublishManifest(const File& self, const std::vector<std::pair<std::u16string, std::string>>& files)
    {
        ::PublishManifest(published, self, files);
    }
    // Base address reading the published folder: through file:// on Linux; through the PHP server
    // on Windows, whose transfer library speaks HTTP(S) only.
    std::string FileBase() const;

    TempTree install;
    TempTree published;
    TerminateRecorder terminate;
    ScriptStartRecorder starts;

private:
    ScopedCurrentDir cwd;
    mutable std::unique_ptr<PhpServer> server; // started by the first FileBase() on Windows
};
