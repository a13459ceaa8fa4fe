#pragma once
// A QApplication on Qt's offscreen platform for the whole test program, created before the first
// test and destroyed after the last. Registered once per executable, however many files include it.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

class OffscreenApp : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // As the launcher starts it: the news panel's web view shares the GL contexts, and its
        // sandbox would refuse a test run as root.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }

private:
    int argc = 1;
    char name[16] = "gui_test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
};

inline ::testing::Environment* const offscreenApp = ::testing::AddGlobalTestEnvironment(new OffscreenApp);
