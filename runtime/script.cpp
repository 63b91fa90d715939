#include "runtime/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <deque>

#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "formats/file_read.h"
#include "dos/hooks.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "machine/clock.h"
#include "runtime/session.h"

// ---- Parsing -------------------------------------------------------------------------------
// A line is a command word and its arguments, separated by blanks. A word starting with '#'
// begins a comment, except in `type`, whose text is the rest of the line as it stands (so
// `type #1` types "#1").
namespace {
constexpr int screen_max_x = gfx_width - 1;
constexpr int screen_max_y = gfx_height - 1;

struct Line {
  std::string_view rest;        // what follows the command word
  std::vector<std::string_view> words;  // the arguments, comment removed
};

bool blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    if (i == s.size() || s[i] == '#') break;
    size_t start = i;
    while (i < s.size() && !blank(s[i])) ++i;
    words.push_back(s.substr(start, i - start));
  }
  return words;
}

bool parse_int(std::string_view word, int64_t max, int64_t* value) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || v < 0 || v > max) return false;
  *value = v;
  return true;
}

int button_bit(std::string_view word) {
  if (word == "left") return 1;
  if (word == "right") return 2;
  if (word == "middle") return 4;
  return 0;
}

using Error = std::string;   // "" when the line is good

Error want_count(const std::vector<std::string_view>& w, size_t low, size_t high, const char* usage) {
  if (w.size() < low || w.size() > high) return std::string("expected ") + usage;
  return "";
}

Error parse_position(const std::vector<std::string_view>& w, ScriptCommand* c) {
  int64_t x = 0, y = 0;
  if (!parse_int(w[0], screen_max_x, &x)) return "x must be a whole number 0-639, not '" + std::string(w[0]) + "'";
  if (!parse_int(w[1], screen_max_y, &y)) return "y must be a whole number 0-479, not '" + std::string(w[1]) + "'";
  c->x = static_cast<int>(x);
  c->y = static_cast<int>(y);
  return "";
}

Error parse_button(std::string_view word, ScriptCommand* c) {
  c->button = button_bit(word);
  if (c->button == 0) return "unknown button '" + std::string(word) + "' (left, right or middle)";
  return "";
}

Error parse_wait(const Line& l, ScriptCommand* c) {
  if (Error e = want_count(l.words, 1, 1, "wait <ms>"); !e.empty()) return e;
  int64_t ms = 0;
  if (!parse_int(l.words[0], UINT32_MAX, &ms)) return "wait needs milliseconds, not '" + std::string(l.words[0]) + "'";
  c->ms = static_cast<uint32_t>(ms);
  return "";
}

Error parse_key(const Line& l, ScriptCommand* c) {
  if (l.words.empty()) return "expected key <name> [<name> ...]";
  PcKey k{};
  for (std::string_view name : l.words) {
    if (!kbd_key_by_name(name, &k)) return "unknown key name '" + std::string(name) + "'";
    c->names.emplace_back(name);
  }
  return "";
}

Error parse_type(const Line& l, ScriptCommand* c) {
  std::string_view text = l.rest;
  if (!text.empty() && blank(text.front())) text.remove_prefix(1);
  if (text.empty()) return "expected type <text>";
  for (char ch : text) {
    PcKey k = kbd_key_for_char(ch);
    if (k.scan == 0 || static_cast<unsigned char>(ch) < 0x20)
      return "type: no key gives the character code " + std::to_string(static_cast<unsigned char>(ch));
  }
  c->text = text;
  return "";
}

Error parse_pointer(const Line& l, ScriptCommand* c) {
  const auto& w = l.words;
  switch (c->kind) {
    case ScriptCommand::move:
      if (Error e = want_count(w, 2, 2, "move <x> <y>"); !e.empty()) return e;
      return parse_position(w, c);
    case ScriptCommand::press:
    case ScriptCommand::release:
      if (Error e = want_count(w, 1, 1, "press|release <left|right|middle>"); !e.empty()) return e;
      return parse_button(w[0], c);
    default:
      if (Error e = want_count(w, 2, 3, "click <x> <y> [left|right|middle]"); !e.empty()) return e;
      if (Error e = parse_position(w, c); !e.empty()) return e;
      return w.size() == 3 ? parse_button(w[2], c) : "";
  }
}

Error parse_lock(const Line& l, ScriptCommand* c) {
  if (Error e = want_count(l.words, 2, 2, "lock <scroll|caps> <on|off>"); !e.empty()) return e;
  if (l.words[0] == "scroll") c->lock_bit = kbd_scroll_lock;
  else if (l.words[0] == "caps") c->lock_bit = kbd_caps_lock;
  else return "unknown lock '" + std::string(l.words[0]) + "' (scroll or caps)";
  if (l.words[1] == "on") c->on = true;
  else if (l.words[1] != "off") return "lock needs on or off, not '" + std::string(l.words[1]) + "'";
  return "";
}

Error parse_shot(const Line& l, ScriptCommand* c) {
  if (Error e = want_count(l.words, 1, 1, "shot <file.png>"); !e.empty()) return e;
  std::string name(l.words[0]);
  std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (name.size() <= 4 || tail != ".png") return "shot needs a file name ending in .png, not '" + name + "'";
  c->text = name;
  return "";
}

struct CommandWord {
  std::string_view word;
  ScriptCommand::Kind kind;
  Error (*parse)(const Line&, ScriptCommand*);
};
Error parse_quit(const Line& l, ScriptCommand*) { return want_count(l.words, 0, 0, "quit alone"); }

constexpr CommandWord command_words[] = {
    {"wait", ScriptCommand::wait, parse_wait},        {"key", ScriptCommand::key, parse_key},
    {"type", ScriptCommand::type, parse_type},        {"move", ScriptCommand::move, parse_pointer},
    {"press", ScriptCommand::press, parse_pointer},   {"release", ScriptCommand::release, parse_pointer},
    {"click", ScriptCommand::click, parse_pointer},   {"lock", ScriptCommand::lock, parse_lock},
    {"shot", ScriptCommand::shot, parse_shot},        {"quit", ScriptCommand::quit, parse_quit},
};

// Parses one line that holds a command; returns "" or what is wrong with it.
Error parse_line(std::string_view text, ScriptCommand* c) {
  size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !blank(text[end])) ++end;
  std::string_view word = text.substr(start, end - start);
  Line l{text.substr(end), split_words(text.substr(end))};
  for (const CommandWord& cw : command_words)
    if (cw.word == word) {
      c->kind = cw.kind;
      return cw.parse(l, c);
    }
  return "unknown command '" + std::string(word) + "'";
}

bool comment_or_blank(std::string_view text) {
  for (char ch : text) {
    if (ch == '#') return true;
    if (!blank(ch)) return false;
  }
  return true;
}
}  // namespace

bool script_parse(std::string_view text, std::vector<ScriptCommand>* commands, std::string* error) {
  commands->clear();
  // Editors that save UTF-8 may put a byte-order mark first; it is not part of the first line.
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());
  int number = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (comment_or_blank(line)) continue;
    ScriptCommand c{};
    c.line = number;
    if (Error e = parse_line(line, &c); !e.empty()) {
      *error = "line " + std::to_string(number) + ": " + e;
      commands->clear();
      return false;
    }
    commands->push_back(std::move(c));
  }
  return true;
}

// ---- Running -------------------------------------------------------------------------------
// Each command is due at the time the one before it was carried out plus the waits between
// them. Keys that find the BIOS buffer full are held here, in order, and go in as the program
// makes room; keys of later commands queue behind them, and nothing typed by a script is lost.
// Everything else - the pointer, the lock keys, screenshots, quit - goes on at its own time, as
// a PC's mouse and lock keys went on while its keyboard buffer was full.
namespace {
struct ScriptRun {
  bool active = false;
  std::vector<ScriptCommand> commands;
  size_t next = 0;             // index of the next command not yet carried out
  std::deque<PcKey> held_keys; // typed, waiting for room in the keyboard buffer
  uint64_t base_us = 0;        // when the previous command was carried out (or the load)
  uint64_t wait_us = 0;        // waits passed since then
  int buttons = 0;             // buttons the script holds down
};
ScriptRun run;

// Skips the waits ahead, adding them up. After it, run.next is a command or the end.
void absorb_waits() {
  while (run.next < run.commands.size() && run.commands[run.next].kind == ScriptCommand::wait) {
    run.wait_us += uint64_t{run.commands[run.next].ms} * 1000;
    ++run.next;
  }
}

uint64_t due_us() { return run.base_us + run.wait_us; }

void push_held_keys() {
  while (!run.held_keys.empty() && kbd_push(run.held_keys.front())) run.held_keys.pop_front();
}

void type_keys(const ScriptCommand& c) {
  const size_t total = c.kind == ScriptCommand::key ? c.names.size() : c.text.size();
  for (size_t i = 0; i < total; ++i) {
    PcKey k{};
    if (c.kind == ScriptCommand::key) kbd_key_by_name(c.names[i], &k);
    else k = kbd_key_for_char(c.text[i]);
    run.held_keys.push_back(k);
  }
  push_held_keys();
}

void pointer_state(int x, int y, int buttons) {
  run.buttons = buttons;
  mouse_host_state(x, y, buttons);
}

void carry_out(const ScriptCommand& c) {
  int x = 0, y = 0, buttons = 0;
  mouse_host_latest(&x, &y, &buttons);
  switch (c.kind) {
    case ScriptCommand::key:
    case ScriptCommand::type: type_keys(c); break;
    case ScriptCommand::move: pointer_state(c.x, c.y, run.buttons); break;
    case ScriptCommand::press: pointer_state(x, y, run.buttons | c.button); break;
    case ScriptCommand::release: pointer_state(x, y, run.buttons & ~c.button); break;
    case ScriptCommand::click:
      pointer_state(c.x, c.y, run.buttons | c.button);
      pointer_state(c.x, c.y, run.buttons & ~c.button);
      break;
    case ScriptCommand::lock: kbd_set_lock(c.lock_bit, c.on); break;
    case ScriptCommand::shot: {
      std::string why;
      if (!gfx_write_png(c.text.c_str(), &why)) {
        std::fprintf(stderr, "sonoprobe: script line %d: %s\n", c.line, why.c_str());
        session_note_failure();
      }
      break;
    }
    case ScriptCommand::quit: dos_exit(0);
    case ScriptCommand::wait: break;
  }
}
}  // namespace

bool script_load(const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!read_regular_file(path, script_max_bytes, &bytes, error)) return false;
  std::vector<ScriptCommand> commands;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!script_parse(text, &commands, error)) {
    *error = path + ": " + *error;
    return false;
  }
  script_start(std::move(commands));
  return true;
}

void script_start(std::vector<ScriptCommand> commands) {
  script_reset();
  run.active = true;
  run.commands = std::move(commands);
  run.base_us = clock_us();
}

bool script_active() { return run.active; }

bool script_used_up() {
  absorb_waits();
  return run.next == run.commands.size() && run.wait_us == 0;
}

size_t script_held_keys() { return run.held_keys.size(); }

void script_run_due() {
  if (!run.active) return;
  push_held_keys();
  for (;;) {
    absorb_waits();
    uint64_t now = clock_us();
    if (due_us() > now) return;
    if (run.next == run.commands.size()) {
      run.wait_us = 0;   // the closing waits are over: the script is used up
      return;
    }
    carry_out(run.commands[run.next]);
    run.base_us = now;
    run.wait_us = 0;
    ++run.next;
  }
}

uint64_t script_next_due_us() {
  if (!run.active || script_used_up()) return UINT64_MAX;
  return due_us();
}

void script_reset() { run = ScriptRun{}; }
