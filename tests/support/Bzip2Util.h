#pragma once
// bzip2 for tests: compress a buffer, and split a reply into the objects it carries back to back.
#include <string>
#include <string_view>
#include <vector>

std::string Bzip2Compress(std::string_view data, int blockSize = 9);

// Compressible content: mostly three letters, one byte in seven anything.
std::string MostlyLetters(size_t size, unsigned seed);

// Content whose every bzip2 block carries the block marker pattern by chance: the map of byte
// values a block uses is written as plain bits, and these values spell the pattern there.
std::string ChanceMarkerContent(size_t size, unsigned seed);

struct Bzip2Objects
{
    std::vector<std::string> objects; // decoded content of each complete stream, in order
    std::string rest;                 // what follows the last complete stream (a text reply, say)
    bool broken = false;              // a stream started but was damaged or cut short
};
Bzip2Objects SplitBzip2Objects(std::string_view body);
