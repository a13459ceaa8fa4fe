#pragma once
// The process of PHP's built-in server for the test fixture. On Linux it is a child of the test.
// Windows tests run under Wine, where PHP is the Linux one: a spool the CTest fixture starts on
// the Linux side (tests/support/php-spool.sh) runs it, and the paths handed to it are the Linux
// names of the files (HostPath). Owned and used by one thread.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace os {

// The path as PHP's system names it.
std::string HostPath(const std::filesystem::path& path);

class PhpProcess
{
public:
    PhpProcess();
    ~PhpProcess();
    PhpProcess(const PhpProcess&) = delete;
    PhpProcess& operator=(const PhpProcess&) = delete;

    // argv[0] is "php"; paths in it, the folder and the output file are HostPath names. Standard
    // output and error go to outputFile.
    bool Start(const std::vector<std::string>& argv, const std::string& workingDirectory, const std::string& outputFile,
               const std::vector<std::pair<std::string, std::string>>& environment, std::string& error);
    bool Running();
    // Ends the server and everything it started; nothing happens when it has ended.
    void Kill();

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace os
