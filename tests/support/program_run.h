// Runs one of the built programs (build/sonoprobe, build/xview-demo) as its own process,
// headless on the virtual clock, with settings of the test's own and a hard time limit: a run
// that hangs is killed and reported as such instead of stalling the suite.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_paths.h"

namespace program_run {

struct Result {
  bool timed_out = false;
  int status = -1;         // exit status; 128 + n when ended by signal n
  std::string out, err;
};

inline std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string program_path(const std::string& name) { return std::string(SONOPROBE_BINARY_DIR) + "/" + name; }

// A private directory for one test's files, removed with its contents at the end.
class WorkDir {
 public:
  explicit WorkDir(const std::string& name) : path_(test_temp_path(name)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~WorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
    return file(name);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Limits {
  int timeout_ms = 60'000;
  long file_size_bytes = -1;   // RLIMIT_FSIZE for the child: its writes beyond it fail
};

// Waits for the child to end, at most timeout_ms; a child that has not ended by then is killed.
// Returns its exit status, 128 + n when ended by signal n.
inline int wait_for_child(pid_t pid, int timeout_ms, bool* timed_out) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd p{pidfd, POLLIN, 0};
  *timed_out = pidfd < 0 || poll(&p, 1, timeout_ms) == 0;
  if (*timed_out) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (pidfd >= 0) close(pidfd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program in dir with SONOPROBE_DISPLAY=headless and the settings given (NAME=VALUE),
// every other SONOPROBE_ variable removed.
inline Result run(const std::string& program, const std::string& dir, const std::vector<std::string>& settings,
                  Limits limits = {}) {
  const std::string out = dir + "/run.out", err = dir + "/run.err";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("SONOPROBE_", 0) != 0) env.emplace_back(*e);
  env.emplace_back("SONOPROBE_DISPLAY=headless");
  for (const std::string& s : settings) env.push_back(s);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(121);
    if (limits.file_size_bytes >= 0) {
      signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails with EFBIG, as on a full disk
      const rlimit r{static_cast<rlim_t>(limits.file_size_bytes), static_cast<rlim_t>(limits.file_size_bytes)};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    execve(path.c_str(), argv, envp.data());
    _exit(122);
  }
  Result result;
  result.status = wait_for_child(pid, limits.timeout_ms, &result.timed_out);
  result.out = read_all(out);
  result.err = read_all(err);
  return result;
}

// The clock time at which a run ended, in milliseconds, from its register log's last line
// "<sample> end" at the chip's 49716 samples a second; -1 without one.
inline double log_end_ms(const std::string& log_path) {
  std::ifstream f(log_path);
  std::string line, last;
  while (std::getline(f, line))
    if (!line.empty()) last = line;
  unsigned long long sample = 0;
  char word[8] = {};
  if (std::sscanf(last.c_str(), "%llu %7s", &sample, word) != 2 || std::string(word) != "end") return -1;
  return sample * 1000.0 / 49716.0;
}

}  // namespace program_run
