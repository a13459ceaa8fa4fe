#pragma once
// Where a file's object lies on the server. Any thread.
#include "Codec.h"

#include <array>
#include <cstdint>
#include <string>

enum class ObjectForm
{
    // A listed file: the path percent-encoded as UTF-8 with its "/" kept, then ".bz2" (or its
    // codec's suffix).
    FileObject,
    // The launcher itself: the path with ".bz2" percent-encoded whole, "/" included.
    UpdaterObject,
};

// Base address + the object's name in the given form, as the 8-bit text the transfer library takes.
std::string ObjectAddress(const std::u16string& baseAddress, const std::u16string& path, ObjectForm form,
                          Codec codec = Codec::Bzip2);

// A listed file's patch from the content with MD5 from: the path as its object's, then "." and the
// MD5 in lower-case hex, then ".patch".
std::string PatchAddress(const std::u16string& baseAddress, const std::u16string& path,
                         const std::array<uint8_t, 16>& from);
// What follows the path in a patch's name: "." + the MD5 in lower-case hex + ".patch".
std::string PatchSuffix(const std::array<uint8_t, 16>& from);
