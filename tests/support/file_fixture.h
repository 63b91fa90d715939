// Tests of the file handlers: a started panel working in a fresh directory of its own, and the
// same on a small, full file system.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "analysis/graph.h"
#include "analysis/picture.h"
#include "analysis/sweep_file.h"
#include "tests/support/panel_fixture.h"

namespace fs = std::filesystem;

namespace file_test {

using Bytes = std::vector<uint8_t>;

inline Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline int le16(const Bytes& b, size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }

inline std::set<std::string> directory(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace file_test

// A started panel working in a fresh directory of its own.
class FileTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    old_dir_ = fs::current_path();
    char pattern[] = "/tmp/sonoprobe-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
    PanelTest::TearDown();
  }
  static bool open(View* window) { return window->is_open != 0; }
  fs::path old_dir_, dir_;
};

// A small tmpfs of this process's own (a private mount namespace, so that nothing else sees
// it), filled up to the last byte, holding an old curve.gen of 50 bytes 0x77 that a failed
// save must leave alone.
class FullDiskTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, mount_options()) != 0) {
      GTEST_SKIP() << "no private tmpfs here (needs CAP_SYS_ADMIN); e2e.full_disk runs it unprivileged";
    }
    mounted_ = true;
    fs::current_path(dir_);   // the directory now shows the new file system
    file_test::write_file("curve.gen", file_test::Bytes(50, 0x77));
    std::ofstream filler("filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {}
  }
  void TearDown() override {
    if (mounted_) {
      fs::current_path(old_dir_);
      ::umount(dir_.c_str());
    }
    FileTest::TearDown();
  }
  // 64 KiB; a fixture can also leave no room for another file.
  virtual const char* mount_options() const { return "size=64k"; }
  bool mounted_ = false;
};

