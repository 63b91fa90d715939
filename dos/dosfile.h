// Files and the environment as DOS gave them to the program.
//
// Names follow the DOS rules the program was written for: at most 8 characters, optionally a
// dot and at most 3 more, no path separators, not starting with "-", matched without regard
// to case. A name that
// breaks them is refused as DOS refused it. Files live in the current directory.
#pragma once

#include <cstddef>
#include <string_view>

struct DosFile;

bool dos_name_valid(std::string_view name);
DosFile* dos_fopen(const char* name, const char* mode);           // "rb" or "wb"; null on failure
DosFile* dos_fopen_in(const char* dir, const char* name, const char* mode);  // dir from a setting
size_t dos_fread(void* buf, size_t size, size_t count, DosFile* f);
size_t dos_fwrite(const void* buf, size_t size, size_t count, DosFile* f);
int dos_fputc(int c, DosFile* f);        // the byte, or -1 (EOF) on failure
int dos_fclose(DosFile* f);              // 0, or -1 when the data could not be written
int dos_fcloseall();                     // number of files closed
// Gives the file `from` the name `to` in one step, replacing a file of that name (in any case):
// the old file stays whole until the new one takes its place. 0, or -1 with errno set.
int dos_replace(const char* from, const char* to);
int dos_remove(const char* name);        // 0, or -1 with errno set

// Directory search (find-first / find-next) in the current directory. Only names that fit the
// DOS rules are listed. Return 0 when a name was found, -1 when there are no more.
struct ffblk {
  char ff_reserved[21];
  char ff_attrib;
  unsigned ff_ftime;
  unsigned ff_fdate;
  long ff_fsize;
  char ff_name[13];
};
constexpr int FA_NORMAL = 0x00;
int findfirst(const char* pattern, ffblk* block, int attrib);
int findnext(ffblk* block);

const char* dos_getenv(const char* name);
