#pragma once
// The process-wide values read once at start: the six settings fields and the saved timestamp
// from the state file. ReadStartupSettings runs on the GUI thread before any update run exists;
// afterwards the settings are only read, and the saved timestamp is read and raised by the
// update run through the pointer the window hands it.
#include <string>

struct StartupSettings
{
    std::u16string spareText;
    std::u16string address;
    std::u16string shortcutName;
    std::u16string gamePath;
    bool noShortcut = false;
    bool spareFlag = false;
};

StartupSettings& AppSettings();
double& SavedTimestamp();

// Reads the settings resource and the state file into the process-wide values. False when
// anything failed (the settings' own message box has been shown then).
bool ReadStartupSettings();
// The first step of the start: on failure, asks the application to terminate and ends the
// process with exit status 1.
void ReadStartupSettingsOrExit();
