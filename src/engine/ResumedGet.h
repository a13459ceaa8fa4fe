#pragma once
// The GET of one big object, continued from what an earlier run kept of it (ResumeFile.h): with
// bytes kept, it asks for the rest (Range) on condition that the object is still the one they came
// from (If-Range with the validator they came under). A continuation goes to the receiver after
// the kept bytes, so the object reaches it whole and is judged as every object is. A server that
// ignores the range, or an object that changed, sends the whole object, which replaces what was
// kept; a range the server refuses (416) or answers with other bytes brings one request for the
// whole object. What a failed transfer left is kept for the next run; anything else removes it.
// Update thread.
#include "Request.h"

#include <string>

struct File;
class FileReceiver;

RequestResult ResumedGet(Request& request, FileReceiver& receiver, const File& entry, const std::string& address,
                         const Request::Receive& receive);
