// Random input: seeded scripts of a few thousand commands - keys (the sweep keys among them),
// typing, the pointer, BURST GO, the lock keys, waits, now and then a screenshot or a quit -
// run headless on the virtual clock against the program and the toolkit demo, on small heaps
// and mostly without a mouse. A third of the scripts end by marking a range and starting a
// sweep or a burst, which only a key would end, and none comes. Every run must
// end by itself with status 0, and the program must hold the heap it held after start-up
// whenever a run ends with the panel as it started (only the main window open, where it
// opened, no pop-up list shown and no window being moved).
//
// MONKEY_RUNS sets the number of runs of each program (default 25, a few seconds); `make fuzz`
// runs many more, and MONKEY_COMMANDS the commands a script (default 2000).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "dos/memory.h"
#include "runtime/session.h"
#include "tests/support/program_run.h"
#include "xview/internal.h"

namespace {

using program_run::WorkDir;

int env_count(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// ---- Scripts -------------------------------------------------------------------------------

const char* const key_names[] = {"Enter", "Esc",  "Tab",  "Backspace", "Space", "Up",     "Down", "Left",
                                 "Right", "Home", "End",  "PgUp",      "PgDn",  "Ins",    "Del",  "F1",
                                 "F2",    "F5",   "F10",  "Alt-X",     "Ctrl-R", "Ctrl-A", "1",    "2",
                                 "3",     "b",    "c",    "0",         "9",     "-",      ".",    "q",
                                 "F3",    "F4",   "Alt-M"};
constexpr int key_count = sizeof key_names / sizeof key_names[0];
const char* const buttons[] = {"left", "right", "middle"};

struct Monkey {
  std::mt19937 rng;
  bool may_stop = true;   // Alt-X and quit are in the script; a script that ends inside a loop leaves them out
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  // Most positions fall on the windows' usual places, some anywhere on the screen.
  std::string position() {
    const int x = chance(70) ? pick(420) : pick(640), y = chance(70) ? pick(320) : pick(480);
    return std::to_string(x) + " " + std::to_string(y);
  }
  std::string command(int shots_left) {
    const int r = pick(100);
    if (r < 14) return "wait " + std::to_string(chance(90) ? pick(200) : pick(4000));
    if (r < 34) {
      std::string line = "key";
      for (int n = 1 + (chance(20) ? pick(20) : 0); n > 0; --n) {
        const std::string name = key_names[pick(key_count)];
        line += " " + (name == "Alt-X" && !may_stop ? std::string("F4") : name);
      }
      return line;
    }
    if (r < 42) {
      std::string text;
      for (int n = 1 + pick(chance(10) ? 30 : 6); n > 0; --n) text += static_cast<char>("0123456789.-e+ abcq"[pick(19)]);
      return "type " + text;
    }
    if (r < 44) return "click 318 222";   // BURST GO
    if (r < 62) return "click " + position() + (chance(70) ? "" : std::string(" ") + buttons[pick(3)]);
    if (r < 72) return "move " + position();
    if (r < 80) return std::string("press ") + buttons[chance(80) ? 0 : pick(3)];
    if (r < 90) return std::string("release ") + buttons[chance(80) ? 0 : pick(3)];
    if (r < 98) return std::string("lock ") + (chance(50) ? "caps" : "scroll") + (chance(50) ? " on" : " off");
    if (r < 99 && shots_left > 0) return "shot s" + std::to_string(pick(4)) + ".png";
    return chance(5) && may_stop ? "quit" : "wait 1";
  }
  std::string ending_inside_a_loop() {
    const char* const starts[] = {"key F4", "key F5", "key F10", "key Alt-M", "click 318 222"};
    return "lock scroll on\nkey F2\nkey Up Up\nkey F3\n" + std::string(starts[pick(5)]) + "\n" +
           (chance(50) ? "wait " + std::to_string(pick(3000)) + "\n" : "");
  }
  std::string script(int commands) {
    std::string s = chance(50) ? "wait 3500\n" : "";
    may_stop = !chance(33);
    int shots = 3;
    for (int i = 0; i < commands; ++i) {
      std::string c = command(shots);
      if (c.rfind("shot", 0) == 0) --shots;
      s += c + "\n";
    }
    if (!may_stop) s += ending_inside_a_loop();
    return s;
  }
};

struct RunSetup {
  std::string script;
  std::string memory;
  bool mouse;
};

RunSetup setup_for(unsigned seed, const std::vector<const char*>& heaps, int commands) {
  Monkey m{std::mt19937(seed)};
  RunSetup s;
  s.script = m.script(commands);
  s.memory = heaps[static_cast<size_t>(m.pick(static_cast<int>(heaps.size())))];
  s.mouse = m.chance(25);
  return s;
}

// ---- The program in a child of this process ------------------------------------------------

// What the program left when it ended, written by the exit hook to the parent.
struct EndState {
  int status = -1;
  unsigned long in_use = 0;
  int quiet = 0;          // no pop-up list shown, no window being moved
  std::string ring;       // the open windows, front to back, with their rectangles
};

int report_fd = -1;

void report_end(int status) {
  std::string ring;
  if (xv_top_window != nullptr) {
    View* w = xv_top_window;
    int guard = 0;
    do {
      ring += std::to_string(w->x) + "," + std::to_string(w->y) + "+" + std::to_string(w->width) + "x" +
              std::to_string(w->height) + ";";
      w = w->below;
    } while (w != xv_top_window && ++guard < 64);
  }
  const int quiet = xv_list_root == nullptr && xv_work_block == nullptr && xv_work_block2 == nullptr;
  char line[64];
  std::snprintf(line, sizeof line, "%d %lu %d ", status, static_cast<unsigned long>(mem_in_use()), quiet);
  const std::string text = line + ring + "\n";
  if (write(report_fd, text.data(), text.size()) < 0) _exit(125);
  _exit(status);
}

struct ChildResult {
  bool timed_out = false;
  int status = -1;
  EndState end;
  bool reported = false;
};

ChildResult run_program_in_child(const WorkDir& dir, const RunSetup& s) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const std::string script = dir.write("script.txt", s.script);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    report_fd = fds[1];
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    const int out = open("run.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(121);
    for (const char* name : {"SONOPROBE_WAV", "SONOPROBE_OPL_LOG", "SONOPROBE_DUT", "SONOPROBE_CARD", "SONOPROBE_CLOCK"})
      unsetenv(name);
    setenv("SONOPROBE_DISPLAY", "headless", 1);
    setenv("SONOPROBE_SCRIPT", script.c_str(), 1);
    setenv("SONOPROBE_MEMORY", s.memory.c_str(), 1);
    setenv("SONOPROBE_MOUSE", s.mouse ? "on" : "off", 1);
    session_set_exit_hook(report_end);
    char name[] = "sonoprobe";
    char* argv[] = {name, nullptr};
    report_end(sonoprobe_main(1, argv));
  }
  close(fds[1]);
  ChildResult r;
  r.status = program_run::wait_for_child(pid, 60'000, &r.timed_out);
  char buffer[4096];
  const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
  close(fds[0]);
  if (n > 0) {
    buffer[n] = '\0';
    std::istringstream in(buffer);
    in >> r.end.status >> r.end.in_use >> r.end.quiet;
    in >> r.end.ring;
    r.reported = true;
  }
  return r;
}

// ---- The runs ------------------------------------------------------------------------------

TEST(Monkey, ProgramRunsEndByThemselvesAndKeepTheirHeap) {
  const int runs = env_count("MONKEY_RUNS", 25), commands = env_count("MONKEY_COMMANDS", 2000);
  const std::vector<const char*> heaps = {"32K", "40K", "64K", "200K", "16M"};
  int compared = 0;
  for (int i = 0; i < runs; ++i) {
    const unsigned seed = 1000u + static_cast<unsigned>(i);
    const RunSetup s = setup_for(seed, heaps, commands);
    WorkDir dir("monkey");
    // The same program on the same heap with nothing done: what it holds after start-up.
    const ChildResult start = run_program_in_child(dir, {"wait 3500\n", s.memory, s.mouse});
    ASSERT_TRUE(start.reported && start.status == 0) << "seed " << seed << ": the start alone failed";
    const ChildResult r = run_program_in_child(dir, s);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", memory " + s.memory + ", mouse " + (s.mouse ? "on" : "off"));
    EXPECT_FALSE(r.timed_out) << "the run did not end";
    EXPECT_EQ(r.status, 0) << program_run::read_all(dir.file("run.out")).substr(0, 2000);
    EXPECT_TRUE(r.reported);
    if (r.reported && r.end.quiet && r.end.ring == start.end.ring) {
      EXPECT_EQ(r.end.in_use, start.end.in_use) << "the heap in use at the end";
      ++compared;
    }
  }
  EXPECT_GT(compared, 0) << "no run ended with the panel as it started";
  std::printf("%d program runs, %d ended with the panel as it started\n", runs, compared);
}

TEST(Monkey, DemoRunsEndByThemselves) {
  const int runs = env_count("MONKEY_RUNS", 25), commands = env_count("MONKEY_COMMANDS", 2000);
  const std::vector<const char*> heaps = {"32K", "40K", "48K", "64K"};
  for (int i = 0; i < runs; ++i) {
    const unsigned seed = 5000u + static_cast<unsigned>(i);
    const RunSetup s = setup_for(seed, heaps, commands);
    WorkDir dir("monkey-demo");
    SCOPED_TRACE("seed " + std::to_string(seed) + ", memory " + s.memory + ", mouse " + (s.mouse ? "on" : "off"));
    const program_run::Result r = program_run::run(
        program_run::program_path("xview-demo"), dir.path(),
        {"SONOPROBE_SCRIPT=" + dir.write("script.txt", s.script), "SONOPROBE_MEMORY=" + s.memory,
         std::string("SONOPROBE_MOUSE=") + (s.mouse ? "on" : "off")},
        {.timeout_ms = 60'000});
    EXPECT_FALSE(r.timed_out) << "the run did not end";
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  }
}

}  // namespace
