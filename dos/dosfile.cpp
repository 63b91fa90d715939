#include "dos/dosfile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

struct DosFile {
  std::FILE* fp = nullptr;
  bool failed = false;     // a write went wrong: the close reports it
};

// ---- Names ---------------------------------------------------------------------------------
namespace {
constexpr size_t base_max = 8;
constexpr size_t extension_max = 3;
// Characters DOS refuses in a file name, besides the control characters and the dot.
constexpr std::string_view refused_chars = " *?<>|+=;,[]\"/\\:";

bool name_char_ok(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 0x20 && u != 0x7F && refused_chars.find(c) == std::string_view::npos;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// DOS drops a trailing dot ("CURVE." is CURVE); so do we, so that both find the same file.
std::string_view without_trailing_dot(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

bool is_regular(const std::string& path, struct stat* st) {
  return ::stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::vector<std::string> directory_names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

// The file on disk that a DOS name means: the name as given if it exists, else the one
// regular file whose name is the same but for case. "" when there is none.
std::string find_on_disk(const std::string& dir, std::string_view name) {
  struct stat st {};
  std::string exact(name);
  if (is_regular(join(dir, exact), &st)) return exact;
  std::string wanted = upper(name);
  std::vector<std::string> names = directory_names(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names)
    if (upper(n) == wanted && is_regular(join(dir, n), &st)) return n;
  return "";
}

// The name to write a valid DOS name under: an existing file's own spelling, else lower case.
std::string name_to_write(const std::string& dir, std::string_view name) {
  name = without_trailing_dot(name);
  std::string on_disk = find_on_disk(dir, name);
  if (!on_disk.empty()) return on_disk;
  on_disk = name;
  for (char& c : on_disk) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return on_disk;
}

// The existing file a valid DOS name means in the current directory; "" with errno set when
// the name breaks the rules or there is no such file.
std::string existing_file(const char* name) {
  if (!name || !dos_name_valid(name)) {
    errno = EINVAL;
    return "";
  }
  std::string on_disk = find_on_disk("", without_trailing_dot(name));
  if (on_disk.empty()) errno = ENOENT;
  return on_disk;
}

std::vector<DosFile*> open_files;   // every file the program has open, for dos_fcloseall
}  // namespace

bool dos_name_valid(std::string_view name) {
  name = without_trailing_dot(name);
  if (!name.empty() && name.back() == '.') return false;   // only one dot may trail
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > base_max || extension.size() > extension_max) return false;
  // A name starting with "-" would read as an option to the tools that take the file.
  if (base.front() == '-') return false;
  if (extension.find('.') != std::string_view::npos) return false;
  return std::all_of(base.begin(), base.end(), name_char_ok) &&
         std::all_of(extension.begin(), extension.end(), name_char_ok);
}

// ---- Opening and closing -------------------------------------------------------------------
// A new file is created in lower case, the usual spelling on Linux; an existing file of the
// same name in another case is the same file to DOS, so it is opened (and emptied for "wb")
// under its own spelling.
DosFile* dos_fopen_in(const char* dir, const char* name, const char* mode) {
  std::string_view m = mode ? mode : "";
  if (!name || (m != "rb" && m != "wb") || !dos_name_valid(name)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string folder = dir ? dir : "";
  std::string on_disk = m == "rb" ? find_on_disk(folder, without_trailing_dot(name)) : name_to_write(folder, name);
  if (on_disk.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  std::FILE* fp = std::fopen(join(folder, on_disk).c_str(), m == "rb" ? "rb" : "wb");
  if (!fp) return nullptr;
  auto* f = new DosFile{fp};
  open_files.push_back(f);
  return f;
}

DosFile* dos_fopen(const char* name, const char* mode) { return dos_fopen_in(nullptr, name, mode); }

size_t dos_fread(void* buf, size_t size, size_t count, DosFile* f) {
  if (!f || size == 0) return 0;
  return std::fread(buf, size, count, f->fp);
}

size_t dos_fwrite(const void* buf, size_t size, size_t count, DosFile* f) {
  if (!f || size == 0) return 0;
  size_t n = std::fwrite(buf, size, count, f->fp);
  if (n != count) f->failed = true;
  return n;
}

int dos_fputc(int c, DosFile* f) {
  if (!f) return EOF;
  int r = std::fputc(c, f->fp);
  if (r == EOF) f->failed = true;
  return r;
}

int dos_fclose(DosFile* f) {
  auto it = std::find(open_files.begin(), open_files.end(), f);
  if (!f || it == open_files.end()) return EOF;
  open_files.erase(it);
  bool failed = f->failed || std::ferror(f->fp);
  if (std::fclose(f->fp) != 0) failed = true;
  delete f;
  return failed ? EOF : 0;
}

int dos_fcloseall() {
  int n = 0;
  while (!open_files.empty()) {
    dos_fclose(open_files.back());
    ++n;
  }
  return n;
}

// ---- Renaming and removing ----------------------------------------------------------------
// Both names go through the DOS rules; the target keeps the spelling of a file it replaces, so
// that CURVE.GEN on disk is replaced, not joined by a second curve.gen.
int dos_replace(const char* from, const char* to) {
  std::string source = existing_file(from);
  if (source.empty()) return -1;
  if (!to || !dos_name_valid(to)) {
    errno = EINVAL;
    return -1;
  }
  return std::rename(source.c_str(), name_to_write("", to).c_str()) == 0 ? 0 : -1;
}

int dos_remove(const char* name) {
  std::string on_disk = existing_file(name);
  if (on_disk.empty()) return -1;
  return std::remove(on_disk.c_str()) == 0 ? 0 : -1;
}

// ---- Directory search ----------------------------------------------------------------------
// The pattern is matched as DOS matches it: name and extension are separate fields, padded
// with blanks to 8 and 3; '?' matches any character or the padding, '*' fills the rest of its
// field with '?'. So "*" alone finds only names without an extension, "*.*" finds all, and
// "A?.GEN" finds A.GEN too.
//
// Linux lists a directory in no useful order, so names come sorted (without regard to case),
// which keeps a list of files the same from run to run. The search keeps its pattern and
// the name last found in the block, so it needs no state of its own.
namespace {
struct SearchState {
  char pattern[sizeof(ffblk::ff_reserved)];
};
static_assert(sizeof(SearchState) <= sizeof(ffblk::ff_reserved));

std::string dos_field(std::string_view field, size_t width) {
  std::string f;
  for (char c : field) {
    if (f.size() == width) break;
    if (c == '*') {
      f.append(width - f.size(), '?');
      break;
    }
    f += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  f.append(width - f.size(), ' ');
  return f;
}

// The 11-character form "NAME    EXT" of a name or a pattern.
std::string dos_fields(std::string_view name) {
  name = without_trailing_dot(name);
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  return dos_field(base, base_max) + dos_field(extension, extension_max);
}

bool pattern_valid(std::string_view p) {
  if (p.empty() || p.size() >= sizeof(SearchState::pattern)) return false;
  p = without_trailing_dot(p);
  size_t dot = p.find('.');
  if (dot != std::string_view::npos && p.find('.', dot + 1) != std::string_view::npos) return false;
  return std::all_of(p.begin(), p.end(), [](char c) {
    return c == '*' || c == '?' || c == '.' || name_char_ok(c);
  });
}

bool matches(const std::string& fields_pattern, std::string_view name) {
  std::string n = dos_fields(name);
  for (size_t i = 0; i < n.size(); ++i)
    if (fields_pattern[i] != '?' && fields_pattern[i] != n[i]) return false;
  return true;
}

bool sorts_before(const std::string& a, const std::string& b) {
  std::string ua = upper(a), ub = upper(b);
  return ua != ub ? ua < ub : a < b;
}

// DOS packs the time as hhhhhmmmmmmsssss (seconds / 2) and the date as yyyyyyymmmmddddd
// (years since 1980).
void fill_time(ffblk* block, time_t mtime) {
  std::tm t{};
  localtime_r(&mtime, &t);
  int year = std::clamp(t.tm_year + 1900 - 1980, 0, 127);
  block->ff_ftime = static_cast<unsigned>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  block->ff_fdate = static_cast<unsigned>(year << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

// The first name in sorted order after `after` ("" = from the start) that fits the DOS rules
// and the pattern; fills the block. Returns 0, or -1 when there is none.
int search_from(const char* pattern, const std::string& after, ffblk* block) {
  std::string fields = dos_fields(pattern);
  std::vector<std::string> names = directory_names("");
  std::sort(names.begin(), names.end(), sorts_before);
  for (const std::string& n : names) {
    if (!after.empty() && !sorts_before(after, n)) continue;
    struct stat st {};
    if (!dos_name_valid(n) || n.back() == '.' || !matches(fields, n) || !is_regular(n, &st)) continue;
    std::snprintf(block->ff_name, sizeof block->ff_name, "%s", n.c_str());
    block->ff_attrib = 0x20;  // the archive bit, as DOS shows a file written since its last backup
    block->ff_fsize = static_cast<long>(st.st_size);
    fill_time(block, st.st_mtime);
    return 0;
  }
  errno = ENOENT;
  return -1;
}
}  // namespace

// Only normal files are listed whatever the attributes asked for: there are no hidden or
// system files here, and the program never looks for directories.
int findfirst(const char* pattern, ffblk* block, int attrib) {
  (void)attrib;
  std::memset(block, 0, sizeof *block);
  if (!pattern || !pattern_valid(pattern)) {
    errno = ENOENT;
    return -1;
  }
  std::snprintf(block->ff_reserved, sizeof block->ff_reserved, "%s", pattern);
  return search_from(block->ff_reserved, "", block);
}

int findnext(ffblk* block) {
  if (block->ff_reserved[0] == '\0' || block->ff_name[0] == '\0') return -1;
  std::string after = block->ff_name;
  return search_from(block->ff_reserved, after, block);
}

const char* dos_getenv(const char* name) { return std::getenv(name); }
