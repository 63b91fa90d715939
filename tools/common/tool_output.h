// Writing a tool's whole output: to standard output, or to a file that appears under its name
// only when every byte of it was written. A target that is not a regular file (a device such as
// /dev/null or /dev/full, a FIFO, /dev/stdout) is written where it is, never replaced by a
// file; every write to it is checked all the same.
#pragma once

#include <cstdio>
#include <string>

// Writes the output into an open file; false when a write failed.
using ToolWriter = bool (*)(std::FILE* file, void* context);

// path null or "-": standard output. Returns false with the reason in *message.
bool tool_write_output(const char* path, const std::string& bytes, std::string* message);
// A regular file or a new one: written into a temporary file beside path, which then takes the
// name; a failed write leaves neither. Anything else is written in place. Returns false with
// the reason in *message.
bool tool_replace_file(const char* path, ToolWriter write, void* context, std::string* message);
