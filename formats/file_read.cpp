#include "formats/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a pipe (FIFO), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a regular file";
}

// Spelled out in the message as the user would write the limit.
std::string size_text(uint64_t bytes) {
  if (bytes % (1u << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

bool refuse(std::string* message, const std::string& path, const std::string& why) {
  if (message) *message = path + ": " + why;
  return false;
}

// A device (/dev/null, /dev/zero) is read, without waiting, up to one byte past the limit: an
// empty one is an empty file, an endless one is refused as too large, one with nothing to give
// yet (a terminal) is refused as a device.
bool read_device(int fd, const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* bytes,
                 std::string* message) {
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(message, path, "is a device, not a file");
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
    if (data.size() > max_bytes)
      return refuse(message, path, "is larger than " + size_text(max_bytes) + ", more than this program reads");
  }
  *bytes = std::move(data);
  return true;
}

bool read_file(int fd, const struct stat& st, const std::string& path, uint64_t max_bytes,
               std::vector<uint8_t>* bytes, std::string* message) {
  if (S_ISCHR(st.st_mode)) return read_device(fd, path, max_bytes, bytes, message);
  if (!S_ISREG(st.st_mode)) return refuse(message, path, kind_of(st.st_mode));
  if (static_cast<uint64_t>(st.st_size) > max_bytes)
    return refuse(message, path, "is larger than " + size_text(max_bytes) + ", more than this program reads");
  std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(message, path, std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) break;   // the file shrank meanwhile: what is there is what it holds
    done += static_cast<size_t>(n);
  }
  data.resize(done);
  *bytes = std::move(data);
  return true;
}

}  // namespace

bool read_regular_file(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* bytes,
                       std::string* message) {
  // Opened without blocking, so that a FIFO with no writer does not stop the program here; the
  // type is taken from the open file itself, never from a second look at the name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refuse(message, path, std::string("cannot open: ") + std::strerror(errno));
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0) ok = refuse(message, path, std::string("cannot read: ") + std::strerror(errno));
  else ok = read_file(fd, st, path, max_bytes, bytes, message);
  ::close(fd);
  return ok;
}

// Opened without blocking, so that a FIFO does not wait for its reader here (without one the
// open fails with ENXIO); the kind is taken from the open file itself. Only a regular file is
// emptied, after the look: a device keeps what it is.
std::FILE* open_output_file(const std::string& path, bool* regular, std::string* message) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENXIO) refuse(message, path, "is a pipe (FIFO), not a file");
    else refuse(message, path, std::string("cannot create: ") + std::strerror(errno));
    return nullptr;
  }
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) why = std::string("cannot create: ") + std::strerror(errno);
  else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) why = kind_of(st.st_mode);
  else if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) why = std::string("cannot create: ") + std::strerror(errno);
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) why = std::string("cannot create: ") + std::strerror(errno);
  std::FILE* file = why.empty() ? ::fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    if (why.empty()) why = std::string("cannot create: ") + std::strerror(errno);
    ::close(fd);
    refuse(message, path, why);
    return nullptr;
  }
  if (regular) *regular = S_ISREG(st.st_mode);
  return file;
}

// Existing files are the same by device and inode (links, ./x against x); a file still to be
// made is the same as another of the same full path.
bool same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa {}, sb {};
  const bool a_exists = ::stat(a.c_str(), &sa) == 0, b_exists = ::stat(b.c_str(), &sb) == 0;
  if (a_exists && b_exists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (a_exists != b_exists) return false;
  std::error_code error;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
  return !error && pa == pb;
}
