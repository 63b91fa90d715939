// Reading a whole input file that a setting names (a script, an impulse response): a regular
// file, or a device that gives what it has at once (/dev/null), and only up to a limit, so that
// a directory, a FIFO, a terminal or /dev/zero is refused at once with a message instead of
// hanging or filling the memory. And opening a file to write that a setting or a tool names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads the file into *bytes. On a refusal returns false with *message naming the file and
// what is wrong ("<path>: is a directory").
bool read_regular_file(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* bytes,
                       std::string* message);

// Opens path to write from its start: a regular file (made when missing, else emptied), or a
// character device, which takes data at once (/dev/null, /dev/full, a terminal). Anything else
// is refused before a byte is written, with *message naming the path and what it is: opening a
// FIFO for writing waits for a reader, and a directory, a socket or a disk's block device is
// not a place for a recording. *regular says which of the two was opened.
std::FILE* open_output_file(const std::string& path, bool* regular, std::string* message);

// Whether two paths name the same file: the same device and inode when both exist, the same
// full path when neither does yet.
bool same_file(const std::string& a, const std::string& b);
