#pragma once
// The system's error codes that the product shows when a file or folder cannot be made where
// something else is in the way (errno on Linux, GetLastError() on Windows). Any thread.

namespace os {

// Creating a file where a folder of that name is.
int IsAFolderError();
// Creating a file below a path whose folder is a file.
int NotAFolderError();
// Creating a folder where a file of that name is.
int AlreadyExistsError();

} // namespace os
