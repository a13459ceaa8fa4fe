#pragma once
// MD5 of a file on disk.
#include "Md5.h"

#include <string>

// False (after a message box naming the path) when the file cannot be opened, or when the digest
// cannot be finished. A read error yields the digest of what was read.
bool HashLocalFile(const std::u16string& path, Md5Value& digest);
// The same with a context the caller reuses: a checker thread hashes many small files. Not a
// thread_local: MinGW-w64 frees those before their destructors run at thread exit.
bool HashLocalFile(const std::u16string& path, Md5Digest& md5, Md5Value& digest);
// The same without a box: false, with the system's error when it could not be opened.
bool HashInstalledFile(const std::u16string& path, Md5Digest& md5, Md5Value& digest, int& error);
