#include "tools/common/tool_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool write_bytes(std::FILE* file, void* context) {
  const std::string& text = *static_cast<const std::string*>(context);
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

// Everything written reached the file: the writes, the flush of what stdio still holds, the
// close. The first error is the one reported.
bool finish(std::FILE* file, bool written, int* error) {
  if (!written || std::ferror(file)) *error = errno ? errno : EIO;
  if (std::fflush(file) != 0 && *error == 0) *error = errno;
  if (std::fclose(file) != 0 && *error == 0) *error = errno;
  return *error == 0;
}

bool fail(std::string* message, const char* path, int error) {
  *message = std::string(path) + ": cannot be written (" + std::strerror(error) + ")";
  return false;
}

// A device, a FIFO or /dev/stdout is written where it is: renaming a file over it would put a
// file in the place of the device node.
bool write_in_place(const char* path, ToolWriter write, void* context, std::string* message) {
  errno = 0;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return fail(message, path, errno);
  int error = 0;
  const bool written = write(file, context);
  return finish(file, written, &error) || fail(message, path, error);
}

// A regular file (or a new one) is written beside it and takes its name only whole.
bool write_through_temporary(const char* path, ToolWriter write, void* context, std::string* message) {
  const std::string temp = std::string(path) + ".part" + std::to_string(getpid());
  errno = 0;
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) return fail(message, path, errno);
  int error = 0;
  const bool written = write(file, context);
  if (finish(file, written, &error) && std::rename(temp.c_str(), path) == 0) return true;
  if (error == 0) error = errno;
  std::remove(temp.c_str());
  return fail(message, path, error);
}

}  // namespace

bool tool_write_output(const char* path, const std::string& bytes, std::string* message) {
  if (!path || std::strcmp(path, "-") == 0) {
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (written && std::fflush(stdout) == 0) return true;
    *message = std::string("standard output: ") + std::strerror(errno ? errno : EIO);
    return false;
  }
  return tool_replace_file(path, write_bytes, const_cast<std::string*>(&bytes), message);
}

bool tool_replace_file(const char* path, ToolWriter write, void* context, std::string* message) {
  struct stat st {};
  if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return write_in_place(path, write, context, message);
  return write_through_temporary(path, write, context, message);
}
