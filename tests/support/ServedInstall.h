#pragma once
// A test's installation folder and the publication a real PHP server serves for it: box/inst is
// the current folder and the launcher's folder while the test runs (anything else appearing in
// box was written outside it), served is the server's document root. Test thread only.
#include "EngineRig.h"
#include "PhpServer.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class ServedInstall : public ::testing::Test
{
public:
    TempTree served;
    TempTree box;
    std::filesystem::path inst = box.Path() / "inst";
    std::unique_ptr<PhpServer> server;
    std::unique_ptr<ScopedCurrentDir> cwd;

    void SetUp() override;
    void TearDown() override;

    std::u16string Base() const;

    // The run's steps after the manifest, on the test thread, without ending the process when the
    // download fails: the manifest as served, a full check, big files first, the download.
    bool Download(EngineRig& rig);
};
