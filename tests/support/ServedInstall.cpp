/*
 * Sets up a served folder and a current folder for each test, and carries out the download steps
 * directly on an EngineRig. The manifest is read from the served folder on disk, not over HTTP.
 */
#include "ServedInstall.h"

#include "FileList.h"
#include "Manifest.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <fstream>
#include <iterator>
#include <vector>

void ServedInstall::SetUp()
{
    // The folder must exist before it can become the current one.
    std::filesystem::create_directory(inst);
    cwd = std::make_unique<ScopedCurrentDir>(inst);
    platform::OverrideExecutablePath((inst / "launcher").u16string());
    server = std::make_unique<PhpServer>(served.Path());
}

void ServedInstall::TearDown()
{
    platform::OverrideExecutablePath(u"");
}

std::u16string ServedInstall::Base() const
{
    return platform::FromUtf8(server->BaseUrl());
}

bool ServedInstall::Download(EngineRig& rig)
{
    std::ifstream in(served.Path() / "files.xml", std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FileSet set;
    File self;
    // A manifest that fails to parse marks the test as failed, but the steps below still run.
    EXPECT_TRUE(ParseManifest(body, set, self));
    std::vector<File> list(set.begin(), set.end());
    rig.CheckLocalFiles(list, false, 0);
    MoveBigFilesFirst(list);
    return rig.DownloadFiles(list);
}
