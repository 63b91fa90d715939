#include "runtime/settings.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dos/memory.h"
#include "runtime/version.h"

extern char** environ;

Settings settings;

// ---- Reading one value ---------------------------------------------------------------------
namespace {
constexpr std::string_view prefix = "SONOPROBE_";
// SONOPROBE_MEMORY: below 32 KiB the control panel's views do not all fit (it needs 32720
// bytes), and the program would stop at start-up; the heap's sizes are 32-bit and 1 GiB is far
// beyond anything the program allocates.
constexpr uint64_t memory_min = 32u * 1024;
constexpr uint64_t memory_max = 1024u * 1024 * 1024;
// SONOPROBE_INPUT_GAIN: 40 dB either way covers a line input from a microphone preamplifier's
// level to a loudspeaker's terminals; beyond it the 8-bit levels are all noise or all clipped.
constexpr double input_gain_min_db = -40;
constexpr double input_gain_max_db = 40;

bool clock_given = false;   // SONOPROBE_CLOCK was set, not defaulted

bool is(const char* value, const char* word) { return std::strcmp(value, word) == 0; }

bool take_display(const char* v) {
  if (!is(v, "window") && !is(v, "headless")) return false;
  settings.display = is(v, "window") ? DisplayMode::window : DisplayMode::headless;
  settings.display_given = true;
  return true;
}

bool take_clock(const char* v) {
  if (!is(v, "real") && !is(v, "virtual")) return false;
  settings.virtual_clock = is(v, "virtual");
  clock_given = true;
  return true;
}

bool take_mouse(const char* v) {
  if (!is(v, "on") && !is(v, "off")) return false;
  settings.mouse = is(v, "on");
  return true;
}

// Plain bytes, or a number with K (1024) or M (1024 * 1024), upper or lower case.
bool take_memory(const char* v) {
  if (*v < '0' || *v > '9') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(v, &end, 10);
  if (errno != 0) return false;
  uint64_t unit = 1;
  if (*end == 'K' || *end == 'k') unit = 1024, ++end;
  else if (*end == 'M' || *end == 'm') unit = 1024 * 1024, ++end;
  if (*end != '\0' || n > memory_max / unit) return false;
  uint64_t total = n * unit;
  if (total < memory_min) return false;
  settings.memory_bytes = static_cast<uint32_t>(total);
  return true;
}

// Looked at, not opened: opening a FIFO would wait for a writer. What the file is (a directory,
// a device, too large) the script loader says.
bool take_script(const char* v) {
  if (!*v || ::access(v, R_OK) != 0) return false;
  settings.script = v;
  return true;
}

bool take_path(const char* v, std::string* field) {
  if (!*v) return false;
  *field = v;
  return true;
}
bool take_wav(const char* v) { return take_path(v, &settings.wav); }
bool take_opl_log(const char* v) { return take_path(v, &settings.opl_log); }

bool take_card(const char* v) {
  if (is(v, "bench")) settings.card = CardMode::bench;
  else if (is(v, "host")) settings.card = CardMode::host;
  else if (is(v, "none")) settings.card = CardMode::none;
  else return false;
  return true;
}

// A decimal number of dB, with or without a sign ("10.1", "-6"); nothing after it.
bool take_input_gain(const char* v) {
  if (!*v || std::isspace(static_cast<unsigned char>(*v))) return false;
  char* end = nullptr;
  errno = 0;
  const double db = std::strtod(v, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(db) || db < input_gain_min_db || db > input_gain_max_db)
    return false;
  settings.input_gain_db = db;
  settings.input_gain_given = true;
  return true;
}

// Free text; the modules that use them check them (an empty device name is the default one).
bool take_dut(const char* v) { return settings.dut = v, true; }
bool take_audio_out(const char* v) { return settings.audio_out = v, true; }
bool take_audio_in(const char* v) { return settings.audio_in = v, true; }

// A CUPS destination name, "name/instance", or none. CUPS takes any printable character but
// space, '/' (the instance's separator) and '#'.
bool take_printer(const char* v) {
  if (!*v) return false;
  std::string_view name = v;
  const size_t slash = name.find('/');
  if (slash == 0 || slash + 1 == name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c <= ' ' || c == 127 || c == '#' || (c == '/' && i != slash)) return false;
  }
  settings.printer = v;
  return true;
}

// ---- The settings --------------------------------------------------------------------------
struct Rule {
  std::string_view name;
  bool (*take)(const char* value);   // false: the value is refused
  const char* takes;                 // for the refusal message
  const char* help;                  // value form and default, for --help
};
constexpr Rule rules[] = {
    {"SONOPROBE_DISPLAY", take_display, "window or headless",
     "window|headless    default: window when a display is reachable"},
    {"SONOPROBE_CLOCK", take_clock, "real or virtual",
     "real|virtual       default: real in a window, virtual headless"},
    {"SONOPROBE_MOUSE", take_mouse, "on or off",
     "on|off             default: on; off = no mouse driver (keyboard pointer)"},
    {"SONOPROBE_MEMORY", take_memory, "a number of bytes from 32768 to 1073741824, or with K or M (32K to 1024M)",
     "<bytes>[K|M]       free memory at start, 32K to 1024M; default 16M"},
    {"SONOPROBE_SCRIPT", take_script, "the path of a readable script file",
     "<file>             scripted input: keys, pointer, screenshots"},
    {"SONOPROBE_WAV", take_wav, "the path of a file to write",
     "<file>             record the line output as a WAV file"},
    {"SONOPROBE_OPL_LOG", take_opl_log, "the path of a file to write",
     "<file>             record the FM chip's register writes"},
    {"SONOPROBE_CARD", take_card, "bench, host or none",
     "bench|host|none    default: bench (a simulated device under test)"},
    {"SONOPROBE_DUT", take_dut, "a device description", "<description>      the bench's device under test"},
    {"SONOPROBE_AUDIO_OUT", take_audio_out, "a device name", "<device>           host output device; default: the system's"},
    {"SONOPROBE_AUDIO_IN", take_audio_in, "a device name", "<device>           host capture device (CARD=host); default: the system's"},
    {"SONOPROBE_INPUT_GAIN", take_input_gain, "a gain in dB from -40 to 40, such as 10.1 or -6",
     "<dB>               host line input's gain (CARD=host), -40 to 40; default 10.1"},
    {"SONOPROBE_PRINTER", take_printer, "a print queue name (no spaces, '#' or second '/') or none",
     "<queue>|none       where F6 prints the graph; default: the system's default printer"},
};

std::string not_a_setting(std::string_view name) {
  std::string list;
  for (const Rule& r : rules) list += (list.empty() ? "" : ", ") + std::string(r.name);
  return "sonoprobe: " + std::string(name) + " is not a setting; the settings are " + list +
         " (see sonoprobe --help)\n";
}

// Applies one SONOPROBE_ variable; returns "" or the refusal message.
std::string apply_setting(std::string_view name, const char* value) {
  for (const Rule& r : rules) {
    if (r.name != name) continue;
    if (r.take(value)) return "";
    return "sonoprobe: " + std::string(name) + "=" + value + " is refused; it takes " + r.takes + "\n";
  }
  return not_a_setting(name);
}

// Variables are read in the order the environment lists them; the first refusal ends it.
std::string read_environment() {
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    size_t eq = entry.find('=');
    if (entry.substr(0, prefix.size()) != prefix || eq == std::string_view::npos) continue;
    std::string message = apply_setting(entry.substr(0, eq), *e + eq + 1);
    if (!message.empty()) return message;
  }
  return "";
}

std::string refused_argument(std::string_view arg) {
  return "sonoprobe: the argument " + std::string(arg) +
         " is refused; it takes --help or --version, and is set up by SONOPROBE_* variables\n";
}
}  // namespace

int settings_parse(int argc, char** argv, std::string* message) {
  settings = Settings{};
  clock_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    settings.help = arg == "--help";
    if (settings.help) *message = settings_help();
    else if (arg == "--version") *message = std::string("Sonoprobe ") + sonoprobe_version() + "\n";
    else *message = refused_argument(arg);
    return arg == "--help" || arg == "--version" ? 0 : 2;
  }
  *message = read_environment();
  if (!message->empty()) return 2;
  if (!clock_given) settings.virtual_clock = settings.display == DisplayMode::headless;
  if (settings.memory_bytes == 0) settings.memory_bytes = mem_default_budget;
  return -1;
}

void settings_default_display(bool display_reachable) {
  if (settings.display_given) return;
  settings.display = display_reachable ? DisplayMode::window : DisplayMode::headless;
  if (!clock_given) settings.virtual_clock = settings.display == DisplayMode::headless;
}

std::string settings_help() {
  std::string s = std::string("Sonoprobe ") + sonoprobe_version() +
                  ": signal generator and frequency-response analyser.\n"
                  "Usage: sonoprobe [--help | --version]\n"
                  "Settings (environment variables):\n";
  for (const Rule& r : rules) s += "  " + std::string(r.name) + std::string(21 - r.name.size(), ' ') + r.help + "\n";
  // Every way the program ends, as the man page lists them (a test compares the two).
  s += "Exit status:\n"
       "  0      ended by STOP, by closing the window, or with its script used up (headless)\n"
       "  1      a recording or a screenshot could not be written whole (reported when it failed)\n"
       "  2      a refused setting, argument or script; a file or device that cannot be opened;\n"
       "         no display and no script\n"
       "  128+n  ended by signal n (SIGINT 130, SIGTERM 143, SIGHUP 129), recordings completed\n";
  return s;
}
