#pragma once
// MD5 of a file on disk. Keeps its digest state per thread, so the checker threads may hash at
// the same time.
#include "Md5.h"

#include <string>

// False (after a message box naming the path) when the file cannot be opened, or when the digest
// cannot be finished. A read error yields the digest of what was read.
bool HashLocalFile(const std::u16string& path, Md5Value& digest);
