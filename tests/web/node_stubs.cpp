// Under node there is no mount namespace: these answer as an unprivileged Linux does (EPERM),
// so the full-disk fixture (tests/support/file_fixture.h) skips its cases as it does there.
#include <cerrno>

extern "C" {
int unshare(int) { errno = EPERM; return -1; }
int mount(const char*, const char*, const char*, unsigned long, const void*) { errno = EPERM; return -1; }
int umount(const char*) { errno = EPERM; return -1; }
}
