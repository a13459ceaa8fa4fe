#pragma once
// An X server of our own for one test: Xvfb on a display number nobody uses, stopped with the
// object. Tools that act on it (xdotool, import) run through Run with a deadline. Test thread only.
#include "platform/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

class VirtualDisplay
{
public:
    // Throws std::runtime_error when no server could be started within a few tries.
    explicit VirtualDisplay(int width = 1100, int height = 800);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N"
    const std::string& Name() const { return name; }

    struct Result
    {
        int status = -1;    // -1: it did not end before the deadline (it was killed)
        std::string output; // standard output and error
    };
    Result Run(const std::vector<std::string>& argv,
               std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;

    // The first top-level window with exactly this title; 0 when there is none.
    unsigned long FindWindow(const std::string& title) const;
    // Every mapped top-level window with exactly this title.
    std::vector<unsigned long> FindWindows(const std::string& title) const;
    // The window's top-left corner on the screen; false when it cannot be read.
    bool WindowPosition(unsigned long window, int& x, int& y) const;
    // The window's size; false when it cannot be read.
    bool WindowSize(unsigned long window, int& width, int& height) const;
    // Presses and releases the left button at a screen point.
    bool Click(int x, int y) const;
    // Gives the window the keyboard focus and presses Return (answers a message box).
    bool PressReturn(unsigned long window) const;
    // Saves the screen, or the part of it at x, y of that size when width > 0.
    bool Screenshot(const std::filesystem::path& file, int x = 0, int y = 0, int width = 0, int height = 0) const;

private:
    std::string name;
    std::filesystem::path scratch;
    platform::ChildProcess server;
};
