#include "dos/hooks.h"

#include <cstdio>
#include <cstdlib>

namespace {
struct Hooks {
  DosInputPollHook input_poll = nullptr;
  DosExitHook exit = nullptr;
  DosWindowClosedHook window_closed = nullptr;
  DosDelayHook delay = nullptr;
};
Hooks hooks;
DosDisplayLostHook display_lost_hook = nullptr;
}  // namespace

void dos_set_hooks(DosInputPollHook input_poll, DosExitHook exit,
                   DosWindowClosedHook window_closed, DosDelayHook delay) {
  hooks = Hooks{input_poll, exit, window_closed, delay};
}

void dos_input_poll(DosPollSource source) {
  if (hooks.input_poll) hooks.input_poll(source);
}

void dos_delay(unsigned ms) {
  if (hooks.delay) hooks.delay(ms);
}

void dos_exit(int status) {
  if (hooks.exit) hooks.exit(status);
  std::fflush(nullptr);
  std::exit(status);
}

void dos_window_closed() {
  if (hooks.window_closed) hooks.window_closed();
  dos_exit(0);
}

void dos_set_display_lost_hook(DosDisplayLostHook display_lost) { display_lost_hook = display_lost; }

void dos_display_lost() {
  if (display_lost_hook) display_lost_hook();
  dos_exit(1);
}
