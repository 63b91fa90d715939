// Closing the program's real window: the program runs in a window on an X server the test
// starts itself (Xvfb, on a display it picks), xdotool finds the window, and the test sends
// the close request a window manager sends for its close button (WM_DELETE_WINDOW). The
// program must reset the chip (it shows in the register log), take its window away and end
// with exit status 0 within half a second.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Starts a program with its output going to a file; returns its process id, or -1.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& output, int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::FILE* out = std::fopen(output.c_str(), "w");
  if (out != nullptr) {
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(out), STDERR_FILENO);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  (void)keep_fd;   // inherited: exec keeps descriptors without FD_CLOEXEC
  execvp(argv[0], argv.data());
  _exit(127);
}

// Waits for a process to end, at most `limit`; the exit status, or -1 if it is still running.
int wait_for(pid_t pid, milliseconds limit, milliseconds* took = nullptr) {
  const auto start = Clock::now();
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (took) *took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() - start > limit) return -1;
    std::this_thread::sleep_for(milliseconds(2));
  }
}

std::string run_output(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

// Sends the window the request a window manager sends when its close button is pressed.
bool send_close_request(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir_template = (fs::temp_directory_path() / "sonoprobe-close-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
    dir_ = dir_template;
    start_xvfb();
  }
  // Xvfb picks a free display and writes its number to the pipe once it accepts clients.
  void start_xvfb() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen",
                   "0", "800x600x24"},
                  {}, dir_ / "xvfb.log", fds[1]);
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    char c;
    while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start (is the xvfb package installed?)";
    display_ = ":" + number;
  }
  void TearDown() override {
    if (program_ > 0 && wait_for(program_, milliseconds(0)) == -1) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void start_program(const std::string& script, const std::string& more_setting = "SONOPROBE_MOUSE=on") {
    std::ofstream(dir_ / "script.txt") << script;
    program_ = spawn({std::string(SONOPROBE_BINARY_DIR) + "/sonoprobe"},
                     {"DISPLAY=" + display_, "SONOPROBE_DISPLAY=window", "SONOPROBE_CLOCK=real",
                      "SONOPROBE_SCRIPT=" + (dir_ / "script.txt").string(),
                      "SONOPROBE_OPL_LOG=" + (dir_ / "opl.log").string(), more_setting,
                      "SDL_AUDIODRIVER=dummy"},   // no sound server in the test
                     dir_ / "program.log");
    ASSERT_GT(program_, 0);
  }

  // The window ids xdotool finds under the program's title.
  std::string windows() const {
    return run_output("DISPLAY=" + display_ + " xdotool search --name '^Sonoprobe$' 2>/dev/null");
  }

  // Waits until a file exists (the program writes it when its script gets there).
  bool appears(const fs::path& file, milliseconds limit) const {
    const auto start = Clock::now();
    while (!fs::exists(file)) {
      if (Clock::now() - start > limit) return false;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
  }

  static std::string contents(const fs::path& file) {
    std::stringstream s;
    s << std::ifstream(file).rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t program_ = -1;
};

// One register write of the log: "<sample> <reg> <value>" (hexadecimal), or the end line.
struct LogLine {
  long sample;
  std::string reg, value;
};

std::vector<LogLine> parse(const std::string& text) {
  std::vector<LogLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    LogLine l{};
    fields >> l.sample >> l.reg >> l.value;
    lines.push_back(l);
  }
  return lines;
}

TEST_F(RealWindow, ClosingTheWindowSilencesTheChipAndEndsAtOnce) {
  // The tone goes on with Enter after the 3 s title screen, and a screenshot a second later
  // says the script got there. The script's time runs from the program's start, before the
  // window and the title screen: the margins keep a slow start (a loaded machine, the
  // sanitizers) from pressing Enter while the title still shows.
  start_program("wait 4500\nkey Enter\nwait 1000\nshot " + (dir_ / "on.png").string() + "\n");
  const std::string found =
      run_output("DISPLAY=" + display_ + " timeout 20 xdotool search --sync --name '^Sonoprobe$'");
  unsigned long window = std::strtoul(found.c_str(), nullptr, 10);
  ASSERT_NE(window, 0ul) << "xdotool found no window";
  ASSERT_TRUE(appears(dir_ / "on.png", milliseconds(20000))) << "the script did not run";

  ASSERT_TRUE(send_close_request(display_, window));
  milliseconds took{0};
  const int status = wait_for(program_, milliseconds(5000), &took);
  ASSERT_NE(status, -1) << "still running 5 s after the close";
  program_ = -1;
  EXPECT_EQ(status, 0) << contents(dir_ / "program.log");
  EXPECT_LT(took.count(), 500) << "the program took " << took.count() << " ms to end";
  EXPECT_EQ(windows(), "") << "the window is still there";

  // The log: channel 1 keyed on (0xB0 bit 5) by Enter, then the chip's reset writes 0xB0 = 0,
  // the last writes of the run, a few milliseconds (at 49716 samples a second) before its end.
  const std::vector<LogLine> lines = parse(contents(dir_ / "opl.log"));
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back().reg, "end");
  long key_on = -1, key_off = -1;
  for (const LogLine& l : lines) {
    if (l.reg != "b0") continue;
    const unsigned value = static_cast<unsigned>(std::stoul(l.value, nullptr, 16));
    if (value & 0x20) {
      key_on = l.sample;
      key_off = -1;
    } else if (key_on >= 0 && value == 0 && key_off < 0) {
      key_off = l.sample;
    }
  }
  ASSERT_GE(key_on, 0) << "the tone never went on";
  ASSERT_GE(key_off, key_on) << "no key-off after the tone went on";
  EXPECT_LT(lines.back().sample - key_off, 49716 / 10) << "the reset came long before the end";
  std::printf("ended %lld ms after the close; the reset %.1f ms before the log's end\n",
              static_cast<long long>(took.count()),
              (lines.back().sample - key_off) * 1000.0 / 49716);
}

uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// The X server ends (killed) while the tone sounds, and while a sweep runs. The program once
// ended inside Xlib's own handler, its audio thread still mixing from what the exit destroyed
// and the register log without its end line. Now one line says the display went away, the
// recordings are complete (the log's end line, a WAV header that counts the samples on disk)
// and the run ends with status 1.
TEST_F(RealWindow, TheDisplayGoingAwayEndsTheRunWithItsRecordingsComplete) {
  const struct { const char* what; const char* keys; } cases[] = {
      {"mid-tone", "key Enter\n"},
      {"mid-sweep", "key F2\nkey Up Up Up\nkey F3\nkey F4\n"},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) start_xvfb();
    first = false;
    fs::remove(dir_ / "on.png");
    start_program(std::string("wait 4500\n") + c.keys + "wait 1000\nshot " + (dir_ / "on.png").string() +
                      "\nwait 60000\n",
                  "SONOPROBE_WAV=" + (dir_ / "line.wav").string());
    ASSERT_TRUE(appears(dir_ / "on.png", milliseconds(20000)))
        << "the script did not run; the program said: " << contents(dir_ / "program.log");
    kill(xvfb_, SIGKILL);
    waitpid(xvfb_, nullptr, 0);
    xvfb_ = -1;
    const int status = wait_for(program_, milliseconds(10000));
    ASSERT_NE(status, -1) << "still running 10 s after the display went away; it said: "
                          << contents(dir_ / "program.log");
    program_ = -1;
    const std::string said = contents(dir_ / "program.log");
    EXPECT_EQ(status, 1) << said;
    const size_t at = said.find("the display went away");
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("the display went away", at + 1), std::string::npos) << "said once: " << said;
    EXPECT_EQ(said.find("ERROR: AddressSanitizer"), std::string::npos) << said;
    const std::vector<LogLine> lines = parse(contents(dir_ / "opl.log"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().reg, "end");
    const std::string wav = contents(dir_ / "line.wav");
    ASSERT_GT(wav.size(), 44u + 2 * 49716u) << "more than the second after the keys";
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
  }
}

}  // namespace
