#pragma once
// Fetching files.xml into memory, with its size, the bars and the speed shown while it arrives.
// Update thread.
#include <string>

class Request;
class RunReporter;

// False after the failure path has told the user (the address, a blank line, the transfer
// library's text). body holds what arrived.
bool FetchManifest(RunReporter& report, Request& request, const std::u16string& address, std::string& body);
