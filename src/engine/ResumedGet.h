#pragma once
// The GET of one big object, continued from what an earlier run kept of it (ResumeFile.h): with
// bytes kept, it asks for the rest (Range) on condition that the object is still the one they came
// from (If-Range with the validator they came under). The kept bytes go to the receiver first,
// then the rest, so the object reaches it whole and is judged as every object is. A server that
// ignores the range sends the whole object: its first bytes are skipped when its validator is the
// kept one, and otherwise (an object that changed) the receiver starts the object again and the
// reply replaces what was kept. A range the server refuses (416) or answers with other bytes
// brings one request for the whole object. What a failed transfer left is kept for the next run;
// anything else removes it.
// Update thread.
#include "Request.h"

#include <string>

struct File;
class FileReceiver;

RequestResult ResumedGet(Request& request, FileReceiver& receiver, File& entry, const std::string& address,
                         const Request::Receive& receive);
