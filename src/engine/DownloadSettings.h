#pragma once
// The parameters of one update run, filled by the window on the GUI thread.
#include <string>

class IRunWindow;

struct DownloadSettings
{
    std::u16string address; // must end with "/"
    std::u16string gamePath;
    bool fullCheck = false;
    IRunWindow* window = nullptr; // outlives the run
};
