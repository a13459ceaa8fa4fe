#pragma once
// The parameters of one update run, filled by the window on the GUI thread.
#include <string>

class IRunWindow;

struct DownloadSettings
{
    std::u16string address; // must end with "/"
    std::u16string gamePath;
    bool fullCheck = false;
    // Threads that decode the objects of a batch and the blocks of a big object: 0 for one per
    // logical processor, 1 for none (each object is decoded on the update thread as it arrives).
    // What the player sees is the same either way.
    unsigned decoders = 0;
    IRunWindow* window = nullptr; // outlives the run
};
