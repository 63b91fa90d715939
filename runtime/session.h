// The session: start-up and shut-down of the whole machine, the input poll that every
// keyboard and pointer read goes through, idling, and the way out. It sits above everything it
// starts; the DOS services reach the poll and the exit through the hooks it sets (dos/hooks.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "dos/hooks.h"

struct AudioBackend;
struct HostBackend;

// The window and the sounds the program was built with (host/host_sdl.h; host/audio_pulse.h,
// host/audio_sdl.h). Start-up picks the window when the display setting asks for one and the
// null host otherwise, and the first of the sounds that is available (AudioBackend::available)
// when sound is first needed. Without this call (the tests, the tools) there is only the null
// host, and no sound.
void session_set_backends(const HostBackend* window, std::initializer_list<const AudioBackend*> sounds);

// Reads the settings, starts the clock, the host, the devices and the script.
// Returns -1 to go on; otherwise the exit status to leave with (message already printed).
int session_init(int argc, char** argv);
void session_shutdown();

// Sets the DOS services' hooks to the input poll and the exit below (start-up does it; so do
// tests that drive the devices through the poll without starting the whole platform).
void session_install_hooks();
// Hands the host its waiting events and lets the sound notice a lost device.
void session_pump_host();

// Called by every input read before it looks at its device, with what it looks at. Handles host
// events and due script commands. The program is idle when it did nothing and took no input
// since its last poll, and nothing is waiting that its current loop reads: input of a kind that
// the last few polls have not looked at - a key while the program follows only the mouse, a
// queued release while the text editor reads only keys - is not something the loop will read.
// When idle, a virtual clock skips to the next script command, a real one sleeps until a host
// event; headless with the script used up, the program ends with exit status 0.
void session_poll_input(DosPollSource source = DosPollSource::other);

// Each poll costs this much clock time, so a program that only polls still sees time pass.
constexpr uint64_t session_poll_cost_us = 10;
// How long a virtual clock moves on in one idle poll in a window with nothing scheduled, and how
// long a real one waits before it looks again at a scripted command that is due but held back.
constexpr uint64_t session_idle_wait_us = 20'000;

// The poll's view of the run, set by session_init: whether a window is open. Before it is set
// (and after session_poll_reset) a poll never counts as idle; tests of single devices rely on it.
// Both also install the hooks.
void session_poll_setup(bool window);
void session_poll_reset();


// Ends the program: shuts the platform down (files closed, recordings finished) and exits.
// When a recording or a screenshot failed during the run, or fails as it is finished, a
// status of 0 becomes session_failed_status: what the user asked to be written was not.
[[noreturn]] void session_exit(int status);
constexpr int session_failed_status = 1;
// The host capture device the card's line input reads (SONOPROBE_CARD=host), as the backend
// names it; "" when none is open.
std::string session_capture_device();
// A run whose display went away ends with this status, once it has said so.
constexpr int session_display_lost_status = 1;
void session_note_failure();            // a requested file could not be written (already reported)

// A harness that runs the program inside its own process (a fuzzer) ends each run here instead
// of leaving the process; the hook must not return (it throws or exits). Null: std::exit.
using SessionExitHook = void (*)(int status);
void session_set_exit_hook(SessionExitHook hook);

// Closing the window ends the program at once, with exit status 0. The program names what it
// must do first (silence its sound) with session_set_close_handler, once at start; the host
// reaches session_window_closed through the DOS hooks, and it runs that handler and ends the
// program.
using SessionCloseHandler = void (*)();
void session_set_close_handler(SessionCloseHandler handler);   // null: nothing first
[[noreturn]] void session_window_closed();
// The window's display went away (the X server ended): one line says so, and the program ends
// with session_display_lost_status, its audio stopped first and its recordings completed.
[[noreturn]] void session_display_lost();
