#pragma once
// Free space first: before a run writes anything, what its files will take is compared with what
// the installation's file system has free; a run that does not fit writes nothing. Update thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RunReporter;
struct File;

// A file the run is to write: where it goes and its plain length (-1 when the list does not give
// it: the compressed size stands in).
struct PlannedFile
{
    std::u16string target;
    int64_t length = -1;
    int64_t size = 0;
};

// What the files take beyond what they replace, in whole blocks, plus the largest temporary file
// that stands beside its old file before it takes its place. oldLength gives the length of the
// file there now, -1 for none.
uint64_t SpaceNeeded(const std::vector<PlannedFile>& files, uint64_t block,
                     const std::function<int64_t(const std::u16string&)>& oldLength);

// The files of a list to fetch (its entries with a size, in place; the end marker ends it).
std::vector<PlannedFile> PlannedFiles(const std::vector<File>& list);

// True when the files fit on the installation's disk (or its free space cannot be told). When
// they do not: the failure path with a box that gives both figures, and false.
bool EnoughSpace(RunReporter& report, const std::vector<PlannedFile>& files);
