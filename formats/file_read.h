// Reading a whole input file that a setting names (a script, an impulse response): a regular
// file, or a device that gives what it has at once (/dev/null), and only up to a limit, so that
// a directory, a FIFO, a terminal or /dev/zero is refused at once with a message instead of
// hanging or filling the memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the file into *bytes. On a refusal returns false with *message naming the file and
// what is wrong ("<path>: is a directory").
bool read_regular_file(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* bytes,
                       std::string* message);

// Whether two paths name the same file: the same device and inode when both exist, the same
// full path when neither does yet.
bool same_file(const std::string& a, const std::string& b);
