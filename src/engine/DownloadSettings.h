#pragma once
// The parameters of one update run, filled by the window on the GUI thread.
#include <string>

class IRunWindow;

struct DownloadSettings
{
    std::u16string address; // must end with "/"
    std::u16string gamePath;
    bool fullCheck = false;
    // Threads that decode the objects of a batch: 0 for one per logical processor, 1 for none
    // (each object is decoded on the update thread as it arrives). One until the many-core path
    // shows a decoder's error box with the single pass's text and each "Downloading" status when
    // the single pass would.
    unsigned decoders = 1;
    IRunWindow* window = nullptr; // outlives the run
};
