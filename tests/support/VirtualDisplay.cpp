/*
 * Starts a private Xvfb server and drives it through short-lived command-line tools. The
 * constructor finds a display number, starts the server and sets the name that Run hands to each
 * tool as DISPLAY. The window and input methods build an argument list, pass it to Run and turn
 * its exit status and captured text into ids, coordinates or a bool. The server log and the tool
 * outputs share one scratch folder, which the destructor removes after ending the server.
 */
#include "VirtualDisplay.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

VirtualDisplay::VirtualDisplay(int width, int height)
{
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> numbers(200, 9999);
    // The random number and the clock reading together keep the folders of tests running at once
    // apart.
    scratch = fs::temp_directory_path() / ("xvfb-" + std::to_string(numbers(random)) + "-" +
                                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(scratch);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int n = numbers(random);
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(n);
        // A lock file without a socket also marks the number as taken. Skipping one still uses up
        // one of the eight attempts.
        if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            continue;
        platform::ChildOptions options;
        options.outputFile = (scratch / "xvfb.log").string();
        std::string error;
        platform::ChildProcess process;
        // A failed Start throws at once; another number is tried only when the server started but
        // did not keep running with a socket.
        if (!process.Start({"Xvfb", ":" + std::to_string(n), "-screen", "0",
                            std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                            "-noreset"},
                           options, error))
            throw std::runtime_error(error);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Stops early when the process ends, so a number lost to another server does not cost the
        // full ten seconds.
        while (std::chrono::steady_clock::now() < deadline && process.Running() && !fs::exists(socket))
            std::this_thread::sleep_for(20ms);
        if (process.Running() && fs::exists(socket)) {
            name = ":" + std::to_string(n);
            server = std::move(process);
            // The socket exists a moment before the server takes clients.
            const auto ready = std::chrono::steady_clock::now() + 10s;
            // Run reads name, which has to be set by now; a tool that succeeds proves that clients
            // are taken.
            while (std::chrono::steady_clock::now() < ready && Run({"xdotool", "getmouselocation"}, 2s).status != 0)
                std::this_thread::sleep_for(50ms);
            return;
        }
        // Somebody else took that number, or the server failed: try another.
    }
    throw std::runtime_error("Xvfb did not start: " + ReadAll(scratch / "xvfb.log"));
}

VirtualDisplay::~VirtualDisplay()
{
    // The server goes first, since its log lies in the scratch folder. Removal errors go into
    // ignored because a destructor must not throw.
    server.Kill();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

VirtualDisplay::Result VirtualDisplay::Run(const std::vector<std::string>& argv,
                                           std::chrono::milliseconds timeout) const
{
    static int counter = 0;
    const fs::path output = scratch / ("tool-" + std::to_string(++counter) + ".out");
    platform::ChildOptions options;
    options.outputFile = output.string();
    options.environment = {{"DISPLAY", name}};
    platform::ChildProcess tool;
    std::string error;
    Result result;
    // A tool that could not be started also reports status -1, with the reason in output instead
    // of the tool's text.
    if (!tool.Start(argv, options, error)) {
        result.output = error;
        return result;
    }
    if (tool.Wait(timeout))
        result.status = tool.ExitStatus();
    else
        tool.Kill();
    result.output = ReadAll(output);
    std::error_code ignored;
    fs::remove(output, ignored);
    return result;
}

unsigned long VirtualDisplay::FindWindow(const std::string& title) const
{
    const auto windows = FindWindows(title);
    return windows.empty() ? 0 : windows.front();
}

std::vector<unsigned long> VirtualDisplay::FindWindows(const std::string& title) const
{
    std::vector<unsigned long> windows;
    // The anchors turn xdotool's pattern search into a whole-title match: "Setup" does not find
    // "Setup log".
    const Result r = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    if (r.status != 0)
        return windows;
    std::istringstream in(r.output);
    unsigned long id = 0;
    while (in >> id)
        windows.push_back(id);
    return windows;
}

namespace {

// Two values of `xdotool getwindowgeometry --shell`, such as X and Y.
bool ShellPair(const std::string& output, const std::string& first, const std::string& second, int& a, int& b)
{
    std::istringstream in(output);
    std::string line;
    bool haveA = false;
    bool haveB = false;
    while (std::getline(in, line)) {
        // A prefix test: with first "WIDTH" the line "WIDTH=800" matches, and substr(6) leaves
        // "800". Lines with other names are passed over.
        if (line.rfind(first + "=", 0) == 0)
            a = std::stoi(line.substr(first.size() + 1)), haveA = true;
        else if (line.rfind(second + "=", 0) == 0)
            b = std::stoi(line.substr(second.size() + 1)), haveB = true;
    }
    return haveA && haveB;
}

} // namespace

bool VirtualDisplay::WindowPosition(unsigned long window, int& x, int& y) const
{
    const Result r = Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)});
    return r.status == 0 && ShellPair(r.output, "X", "Y", x, y);
}

bool VirtualDisplay::WindowSize(unsigned long window, int& width, int& height) const
{
    const Result r = Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)});
    return r.status == 0 && ShellPair(r.output, "WIDTH", "HEIGHT", width, height);
}

bool VirtualDisplay::Click(int x, int y) const
{
    return Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}).status == 0;
}

bool VirtualDisplay::PressReturn(unsigned long window) const
{
    return Run({"xdotool", "windowfocus", "--sync", std::to_string(window), "key", "Return"}).status == 0;
}

bool VirtualDisplay::Screenshot(const fs::path& file, int x, int y, int width, int height) const
{
    fs::create_directories(file.parent_path());
    std::vector<std::string> argv = {"import", "-window", "root"};
    if (width > 0) {
        // A 300 by 200 part at 10, 20 becomes "300x200+10+20"; +repage drops the offset that the
        // crop would leave in the image.
        argv.insert(argv.end(), {"-crop",
                                 std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                                     std::to_string(y),
                                 "+repage"});
    }
    argv.push_back(file.string());
    return Run(argv, std::chrono::seconds(30)).status == 0;
}
