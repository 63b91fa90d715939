#include "runtime/session.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/file_read.h"
#include "dos/console.h"
#include "dos/dosfile.h"
#include "dos/hooks.h"
#include "dos/keyboard.h"
#include "dos/memory.h"
#include "dos/mouse.h"
#include "host/audio_devices.h"
#include "host/audio_null.h"
#include "host/host_null.h"
#include "machine/clock.h"
#include "machine/fm_device.h"
#include "machine/speaker.h"
#include "machine/vga_status.h"
#include "runtime/delay.h"
#include "runtime/script.h"
#include "runtime/settings.h"
#include "testbench/card.h"
#include "testbench/dut.h"

namespace {
// The backends the program offers (session_set_backends) and the ones start-up picked.
struct Backends {
  const HostBackend* window = nullptr;
  std::vector<const AudioBackend*> sounds;   // in the program's order of preference
  const HostBackend* host = &host_null;
  const AudioBackend* audio = &audio_null;   // null audio until the sound is first needed
  const AudioBackend* chosen = nullptr;      // the first of `sounds` that was available
};
Backends backends;

// The sound backend, chosen when first needed (a run on the virtual clock with the bench's card
// needs none, and asks no sound server anything).
const AudioBackend* chosen_sound() {
  if (backends.chosen) return backends.chosen;
  backends.chosen = &audio_null;
  for (const AudioBackend* sound : backends.sounds)
    if (sound->available()) {
      backends.chosen = sound;
      break;
    }
  return backends.chosen;
}
SessionCloseHandler close_handler = nullptr;

struct PollState {
  bool set_up = false;          // session_poll_setup was called
  bool window = false;          // a window is open: the user can still give input
  uint64_t last_activity = 0;   // clock_activity() at the previous poll
  uint64_t last_taken = 0;      // keys and mouse states the program had read at the previous poll
  uint64_t polls = 0;           // polls so far
  uint64_t fresh_poll = 0;      // the last poll that found the program had done something or taken input
  uint64_t last_poll_of[3] = {};  // the last poll of each source
};
// A loop looks at each of its sources within a few polls (the keyboard pointer reads the shift
// state twice, then the keys); input that this many polls in a row have not looked at is not
// something the current loop reads.
constexpr uint64_t loop_look_polls = 8;
PollState poll;
SessionExitHook exit_hook = nullptr;
bool failed = false;            // a requested file could not be written

// A request to stop from outside (SIGINT, SIGTERM, SIGHUP, as `timeout` or a closed terminal
// sends) ends the run at the next input poll, as the program's own stop does: recordings are
// finished and files closed. A second request while the first waits ends the process at once.
volatile std::sig_atomic_t stop_signal = 0;

// A headless run at rest sleeps until its next scripted command, which may be minutes away; a
// stop request wakes it through this pipe (a write is safe in a signal handler).
int wake_pipe[2] = {-1, -1};

extern "C" void request_stop(int signal_number) {
  if (stop_signal != 0) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  stop_signal = signal_number;
  const char byte = 1;
  if (wake_pipe[1] >= 0) (void)!write(wake_pipe[1], &byte, 1);
}

void catch_stop_signals() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, request_stop);
}

// Sleeps on the real clock until clock time until_us, or until a stop request comes.
void rest_until(uint64_t until_us) {
  const uint64_t now = clock_us();
  if (until_us <= now) return;
  if (wake_pipe[0] < 0) return clock_wait_until_us(until_us);
  const uint64_t wait_us = until_us - now;
  timeval wait{static_cast<time_t>(wait_us / 1'000'000), static_cast<suseconds_t>(wait_us % 1'000'000)};
  fd_set wake;
  FD_ZERO(&wake);
  FD_SET(wake_pipe[0], &wake);
  if (select(wake_pipe[0] + 1, &wake, nullptr, nullptr, &wait) > 0) {
    char drained[16];
    while (read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
  }
}

void stop_if_requested() {
  if (stop_signal != 0) session_exit(128 + stop_signal);
}

// A recording that names a file the run reads, or the other recording, would overwrite it or
// mix two streams into one file; it is refused before anything is opened.
bool recordings_clash(std::string* message) {
  struct Named {
    const char* setting;
    std::string path;
  };
  std::vector<Named> inputs;
  if (!settings.script.empty()) inputs.push_back({"SONOPROBE_SCRIPT", settings.script});
  for (const std::string& ir : dut_input_files(settings.dut)) inputs.push_back({"SONOPROBE_DUT", ir});
  const Named outputs[] = {{"SONOPROBE_WAV", settings.wav}, {"SONOPROBE_OPL_LOG", settings.opl_log}};
  for (const Named& out : outputs) {
    if (out.path.empty()) continue;
    for (const Named& in : inputs)
      if (same_file(out.path, in.path)) {
        *message = std::string(out.setting) + "=" + out.path + " is refused; it names the file " + in.setting +
                   " reads (" + in.path + ")";
        return true;
      }
  }
  if (!settings.wav.empty() && same_file(settings.wav, settings.opl_log)) {
    *message = "SONOPROBE_OPL_LOG=" + settings.opl_log + " is refused; it names the same file as SONOPROBE_WAV";
    return true;
  }
  return false;
}

unsigned source_bit(DosPollSource source) { return 1u << static_cast<unsigned>(source); }

uint64_t input_taken() { return kbd_keys_taken() + mouse_states_taken(); }

// The sources that have input waiting. The scan code getch still owes for an extended key
// counts with the keys: the program is about to read it, and a virtual clock must not skip
// ahead to the next scripted input first.
unsigned sources_waiting() {
  return (kbd_buffered() > 0 || kbd_scan_owed() ? source_bit(DosPollSource::keys) : 0) |
         (mouse_state_pending() ? source_bit(DosPollSource::pointer) : 0);
}

// Nothing can ever arrive: headless, and the script (if any) has nothing left to do.
bool input_exhausted() { return !poll.window && (!script_active() || script_used_up()); }

// A loop that runs until a key (a sweep, a burst) works between its looks at the keyboard, so
// it never idles; headless with the script used up and no key waiting, no key can ever end it,
// and the run ends at its look as it would at an idle one. A pointer state still waiting for a
// loop that has just looked at the pointer is left to it first.
bool no_key_can_come(DosPollSource source, uint64_t now) {
  if (source != DosPollSource::keys || !input_exhausted()) return false;
  const unsigned waiting = sources_waiting();
  if (waiting & source_bit(DosPollSource::keys)) return false;
  const uint64_t pointer_look = poll.last_poll_of[static_cast<unsigned>(DosPollSource::pointer)];
  return !(waiting & source_bit(DosPollSource::pointer)) || pointer_look == 0 ||
         now - pointer_look >= loop_look_polls;
}

void idle_virtual() {
  uint64_t due = script_next_due_us();
  if (due != UINT64_MAX) {
    clock_wait_until_us(due);
    return;
  }
  // In a window with nothing scheduled the user may still act: wait for the host a while and
  // let the virtual time pass with it.
  backends.host->wait_events(clock_us() + session_idle_wait_us);
  clock_advance_us(session_idle_wait_us);
}

// At rest the program waits for the one deadline it has, the next scripted command, or in a
// window for the user; nothing wakes it at a fixed pace. The host returns early when an event
// comes; headless nothing can come but a stop request, and the sleep is made here. A command
// that is due but held back (keys waiting for room in a full buffer) is looked at again after
// session_idle_wait_us, so an idle loop never spins.
void idle_real() {
  const uint64_t now = clock_us();
  uint64_t until = script_next_due_us();
  if (until <= now) until = now + session_idle_wait_us;
  if (poll.window) backends.host->wait_events(until);
  else rest_until(until);
}

void idle() {
  if (input_exhausted()) session_exit(0);
  if (clock_virtual()) idle_virtual();
  else idle_real();
  session_pump_host();
  script_run_due();
}
// A device named in a setting must be one the host has; the settings check cannot know the
// devices, so it is done here, whether or not the device is then opened (the output plays
// only with the real clock), so that a setting is refused the same way in a window and
// headless.
bool device_refused(const char* setting, const std::string& wanted,
                    const std::vector<std::string>& devices, std::string* message) {
  std::string refusal;
  if (wanted.empty() || audio_choose_device(wanted, devices, &refusal) >= 0) return false;
  *message = std::string(setting) + "=" + wanted + " is refused; " + refusal;
  return true;
}

// Sound is a help, not a must (and not needed on the virtual clock with the bench's card): without a device the program runs silently and says so once.
// Only a device the user named and the host does not have is refused. The devices opened are
// named once, so that the user knows where the tone goes and what is measured.
bool open_audio(std::string* message) {
  bool want_output = !settings.virtual_clock;
  bool want_capture = settings.card == CardMode::host;
  if (!want_output && !want_capture && settings.audio_out.empty() && settings.audio_in.empty()) return true;
  backends.audio = chosen_sound();
  if (!settings.audio_out.empty() &&
      device_refused("SONOPROBE_AUDIO_OUT", settings.audio_out, backends.audio->output_devices(), message))
    return false;
  if (!settings.audio_in.empty() &&
      device_refused("SONOPROBE_AUDIO_IN", settings.audio_in, backends.audio->capture_devices(), message))
    return false;
  std::string why;
  if (want_output && !backends.audio->open_output(settings.audio_out, &why))
    std::fprintf(stderr, "sonoprobe: no audio output (%s); running silently\n", why.c_str());
  else if (want_output)
    std::fprintf(stderr, "Sonoprobe: audio output: %s\n", backends.audio->output_name().c_str());
  if (want_capture && !backends.audio->open_capture(settings.audio_in, &why))
    std::fprintf(stderr, "sonoprobe: no audio capture device (%s); the line input reads silence\n",
                 why.c_str());
  else if (want_capture)
    std::fprintf(stderr, "Sonoprobe: audio capture (the line input): %s\n", backends.audio->capture_name().c_str());
  return true;
}

// The card's line input in host mode: the host's capture device.
bool capture_at(uint64_t at_us, int16_t* sample) { return backends.audio->capture_at(at_us, sample); }
bool capture_watch_onset(uint64_t since_us) { return backends.audio->capture_watch_onset(since_us); }
bool capture_onset_us(uint64_t* shown_us) { return backends.audio->capture_onset_us(shown_us); }
uint32_t output_latency_us() { return backends.audio->output_latency_us(); }
const HostLineInput host_capture = {capture_at, capture_watch_onset, capture_onset_us,
                                    output_latency_us};

// Lists the host's audio devices after the settings, so that a name for SONOPROBE_AUDIO_OUT/IN
// can be copied.
std::string help_devices() {
  const auto list = [](const std::vector<std::string>& devices) {
    if (devices.empty()) return std::string("      (none found)\n");
    std::string s;
    for (const std::string& d : devices) s += "      " + d + "\n";
    return s;
  };
  const AudioBackend* audio = chosen_sound();
  return "Audio output devices:\n" + list(audio->output_devices()) +
         "Audio capture devices:\n" + list(audio->capture_devices());
}

// The window when the display setting asks for one (or, not given, when a display is there),
// else the null host. Sound comes with the program's audio backend whenever it has one: the
// output plays with a real clock, headless too, and the host card's capture needs it.
// A run with neither a display nor a script would show nothing and end at once: that, and a
// window asked for where none can open (which SDL would otherwise run invisibly), is refused
// with what to do instead.
constexpr const char* no_display_help =
    "no display found: DISPLAY (X11) and WAYLAND_DISPLAY are not set, or nothing answers there.\n"
    "  For the window, start it from a desktop session or name a running X server: DISPLAY=:0 sonoprobe\n"
    "  Without a window, give it a script of keys to run: SONOPROBE_DISPLAY=headless SONOPROBE_SCRIPT=keys.txt sonoprobe\n"
    "  (the script's commands are listed in README.md and sonoprobe(1))";

bool choose_host(std::string* message) {
  const bool reachable = backends.window && (settings.display_given ? settings.display == DisplayMode::window : true) &&
                         backends.window->display_reachable();
  if (!settings.display_given) settings_default_display(reachable);
  if (settings.display == DisplayMode::window && !backends.window) {
    *message = "SONOPROBE_DISPLAY=window is refused; this program has no window, it takes headless";
    return false;
  }
  if (settings.display == DisplayMode::window && !reachable) {
    *message = std::string("SONOPROBE_DISPLAY=window is refused: ") + no_display_help;
    return false;
  }
  if (!settings.display_given && settings.display == DisplayMode::headless && settings.script.empty()) {
    *message = no_display_help;
    return false;
  }
  backends.host = settings.display == DisplayMode::window ? backends.window : &host_null;
  return true;
}
}  // namespace

void session_set_backends(const HostBackend* window, std::initializer_list<const AudioBackend*> sounds) {
  backends.window = window;
  backends.sounds.assign(sounds.begin(), sounds.end());
  backends.chosen = nullptr;
  backends.audio = &audio_null;
}

void session_install_hooks() {
  dos_set_hooks(session_poll_input, session_exit, session_window_closed, delay);
  dos_set_display_lost_hook(session_display_lost);
}

void session_pump_host() {
  backends.host->pump();
  backends.audio->poll();
}

void session_poll_setup(bool window) {
  session_install_hooks();
  poll = PollState{};
  poll.set_up = true;
  poll.window = window;
  poll.last_activity = clock_activity();
  poll.last_taken = input_taken();
}

void session_poll_reset() {
  session_install_hooks();
  poll = PollState{};
}

// A loop that reads what it waits for never idles while that input is there. Nor does the
// first poll after the program did something or took input: a press that the keyboard pointer
// takes back at its next look, or a mouse release queued behind the press just read, is always
// seen before the clock moves on. Input of a source that the last loop_look_polls polls have
// not looked at does not keep the program from idling: a key waiting while the program follows
// only the mouse, a release queued while the text editor reads only keys.
void session_poll_input(DosPollSource source) {
  stop_if_requested();
  clock_advance_us(session_poll_cost_us);
  session_pump_host();
  script_run_due();
  const uint64_t activity = clock_activity();
  const uint64_t taken = input_taken();
  const bool fresh = activity != poll.last_activity || taken != poll.last_taken;
  poll.last_activity = activity;
  poll.last_taken = taken;
  const uint64_t now = ++poll.polls;
  if (fresh) poll.fresh_poll = now;
  poll.last_poll_of[static_cast<unsigned>(source)] = now;
  if (poll.set_up && no_key_can_come(source, now)) session_exit(0);
  if (!poll.set_up || fresh) return;
  const unsigned waiting = sources_waiting();
  if (waiting != 0 && now - poll.fresh_poll < loop_look_polls) return;
  for (unsigned s = 0; s < 3; ++s)
    if ((waiting & (1u << s)) && poll.last_poll_of[s] != 0 && now - poll.last_poll_of[s] < loop_look_polls) return;
  idle();
}

// The order matters: a refused setting or a malformed script is reported before a window
// opens or any device starts.
int session_init(int argc, char** argv) {
  std::string message;
  int status = settings_parse(argc, argv, &message);
  if (settings.help) message += help_devices();
  if (backends.chosen && status >= 0) backends.chosen->close();
  if (status >= 0) {
    std::fputs(message.c_str(), status == 0 ? stdout : stderr);
    return status;
  }
  if (!choose_host(&message)) {
    std::fprintf(stderr, "sonoprobe: %s\n", message.c_str());
    return 2;
  }
  session_install_hooks();
  mem_init(settings.memory_bytes);
  clock_init(settings.virtual_clock);
  mouse_enable(settings.mouse);
  if (!settings.script.empty() && !script_load(settings.script, &message)) {
    std::fprintf(stderr, "sonoprobe: %s\n", message.c_str());
    return 2;
  }
  if (recordings_clash(&message)) {
    std::fprintf(stderr, "sonoprobe: %s\n", message.c_str());
    return 2;
  }
  catch_stop_signals();
  if (settings.input_gain_given) card_set_host_gain_db(settings.input_gain_db);
  else card_reset_host_gain();
  if (!card_init(settings.card, settings.dut, &host_capture, &message) ||
      !fm_device_open_recordings(settings.wav, settings.opl_log, &message)) {
    std::fprintf(stderr, "sonoprobe: %s\n", message.c_str());
    card_shutdown();
    return 2;
  }
  console_init(settings.display == DisplayMode::headless);
  if (!settings.display_given && settings.display == DisplayMode::headless)
    std::fprintf(stderr, "Sonoprobe: no display found, running headless\n");
  if (!backends.host->open(&message)) {
    std::fprintf(stderr, "sonoprobe: %s\n", message.c_str());
    return 2;
  }
  if (!open_audio(&message)) {
    std::fprintf(stderr, "sonoprobe: %s\n", message.c_str());
    session_shutdown();
    return 2;
  }
  vga_status_attach();
  session_poll_setup(backends.host->window);
  return -1;
}

void session_shutdown() {
  dos_fcloseall();
  nosound();
  if (backends.chosen) backends.chosen->close();
  if (!fm_device_close_recordings()) failed = true;
  card_shutdown();
  console_end_output();
  backends.host->close();
}

void session_set_exit_hook(SessionExitHook hook) { exit_hook = hook; }

void session_note_failure() { failed = true; }

std::string session_capture_device() { return backends.audio ? backends.audio->capture_name() : ""; }

void session_exit(int status) {
  session_shutdown();
  std::fflush(nullptr);
  if (failed && status == 0) status = session_failed_status;
  failed = false;
  if (exit_hook != nullptr) exit_hook(status);
  std::exit(status);
}

void session_set_close_handler(SessionCloseHandler handler) { close_handler = handler; }

void session_window_closed() {
  if (close_handler != nullptr) close_handler();
  session_exit(0);
}

// The host has let go of the window (nothing may touch the display again); the rest ends as
// the program's own stop does: the audio is stopped before anything it reads goes, and the
// recordings are completed.
void session_display_lost() {
  std::fprintf(stderr, "sonoprobe: the display went away; the program ends (exit status %d)\n",
               session_display_lost_status);
  session_exit(session_display_lost_status);
}
