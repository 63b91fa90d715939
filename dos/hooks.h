// The calls the DOS services (and the host beside them) make into the runtime above them.
// Start-up sets the hooks (runtime/session.h); until then an input poll does nothing and an
// exit or a closed window only ends the process.
//
//   input poll  every keyboard and mouse read runs it before it looks at its device, so that
//               host events and scripted input reach the device and idle time passes
//   exit        ends the program from below: the scripted `quit`
//   window closed  the user closed the window: the program silences itself and ends at once
//   display lost   the window's display went away: the program ends without it
//   delay       the DOS delay() for the layers below the runtime (the toolkit's beep): clock
//               time passing while input goes on arriving
#pragma once

// What an input read looks at: the key buffer (kbhit, getch, the BIOS key reads), the mouse
// driver's position and buttons, or neither (the shift state, the mouse reset). The poll tells
// from it which input the program's current loop reads.
enum class DosPollSource { keys, pointer, other };

using DosInputPollHook = void (*)(DosPollSource source);
using DosExitHook = void (*)(int status);
using DosWindowClosedHook = void (*)();
using DosDelayHook = void (*)(unsigned ms);

void dos_set_hooks(DosInputPollHook input_poll, DosExitHook exit,
                   DosWindowClosedHook window_closed, DosDelayHook delay);
void dos_input_poll(DosPollSource source = DosPollSource::other);
// Runs the delay hook; without one no time passes (a beep is then silent).
void dos_delay(unsigned ms);
// Runs the exit hook; without one (or should it return) flushes the standard streams and ends.
[[noreturn]] void dos_exit(int status);
// Runs the window-closed hook; without one (or should it return) ends as dos_exit(0).
[[noreturn]] void dos_window_closed();

// Set apart from the others: only a host with a window has a display to lose.
using DosDisplayLostHook = void (*)();
void dos_set_display_lost_hook(DosDisplayLostHook display_lost);
// Runs the display-lost hook; without one (or should it return) ends as dos_exit(1).
[[noreturn]] void dos_display_lost();
