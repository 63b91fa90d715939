// The page's host. The program's loop blocks; each wait yields to the browser (the build uses
// ASYNCIFY), and a loop that never waits (a sweep at step time 0) yields once a frame, so the
// page keeps painting and taking input.
//
// Sections: state - painting - input - the backend.
#include "host/web/host_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bgi/graphics.h"
#include "dos/hooks.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "host/host_frame.h"
#include "host/host_keycodes.h"
#include "host/host_keymap.h"
#include "machine/clock.h"
#include "machine/clock_host.h"

// ---- The page's side (host/web/sonoprobe.js) ----------------------------------------------

// The frame (gfx_width x gfx_height RGBA bytes) onto the canvas; the page notes where the
// mouse driver's arrow is in it (arrow 0: none), since it cannot move the system pointer there.
EM_JS(void, web_show_frame, (const uint8_t* rgba, int arrow, int arrow_x, int arrow_y),
      { Module.sonoprobe.showFrame(rgba, arrow, arrow_x, arrow_y); });
// The next input event into ev[0..3] (kind, a, b, c); false when none is waiting.
EM_JS(int, web_next_event, (int* ev), { return Module.sonoprobe.nextEvent(ev); });
EM_JS(void, web_set_open, (int open), { Module.sonoprobe.setOpen(open); });
// Gives the browser its turn: a message to ourselves, which, unlike a timer, no busy or hidden
// page delays by more than its own work.
EM_ASYNC_JS(void, web_yield, (), { await Module.sonoprobe.yieldTurn(); });
// Sleeps until an input event or ms milliseconds, whichever comes first.
EM_ASYNC_JS(void, web_wait, (double ms), { await Module.sonoprobe.waitEvent(ms); });
// Sleeps about ms milliseconds (no event ends it), giving the browser its turns meanwhile.
EM_ASYNC_JS(void, web_sleep, (double ms), { await Module.sonoprobe.sleep(ms); });

namespace {

// ---- State ---------------------------------------------------------------------------------

// The kinds of event the page queues (host/web/sonoprobe.js writes the same numbers).
enum EventKind { ev_key_down = 1, ev_key_up = 2, ev_move = 3, ev_buttons = 4, ev_modifiers = 5, ev_close = 6 };

constexpr uint64_t pump_interval_us = 2000;   // events are looked at no more often than this
constexpr uint64_t yield_interval_us = 16000; // a loop that never waits yields this often
constexpr uint64_t wait_slice_us = 1000000;    // the longest timer a wait sets at once

struct WebHostState {
  bool open = false;
  uint64_t last_pump_us = 0;
  uint64_t last_yield_us = 0;
  HostRepaint repaint;
  std::vector<uint32_t> frame = std::vector<uint32_t>(gfx_width * gfx_height);
  std::vector<uint8_t> rgba = std::vector<uint8_t>(gfx_width * gfx_height * 4);
  int mouse_x = 0, mouse_y = 0, mouse_buttons = 0;
  bool move_pending = false;
  uint16_t locks = 0;
} host;

uint64_t now_us() { return static_cast<uint64_t>(emscripten_get_now() * 1000.0); }

// ---- The clock's time ----------------------------------------------------------------------
//
// The real clock sleeps in delays and while its bus time runs ahead of the page's; a thread's
// sleep would hold the page's only thread, so that nothing is painted, no key arrives and no
// captured block reaches the line input until it ends. It sleeps through the page instead.

uint64_t clock_origin_us = 0;

uint64_t page_time_us() { return now_us() - clock_origin_us; }

void page_sleep_until(uint64_t t_us) {
  for (uint64_t now = page_time_us(); now < t_us; now = page_time_us()) {
    web_sleep(static_cast<double>(t_us - now) / 1000.0);
    host.last_yield_us = now_us();
  }
}

// ---- Painting ------------------------------------------------------------------------------

void paint(const HostShown& s) {
  host_draw_view(s, host.frame.data(), gfx_width);
  uint8_t* out = host.rgba.data();
  for (uint32_t p : host.frame) {
    *out++ = static_cast<uint8_t>(p >> 16);
    *out++ = static_cast<uint8_t>(p >> 8);
    *out++ = static_cast<uint8_t>(p);
    *out++ = 0xFF;
  }
  web_show_frame(host.rgba.data(), s.arrow, s.arrow_x, s.arrow_y);
}

uint64_t repaint_if_due(uint64_t now) { return host_repaint_if_due(host.repaint, now, paint); }

// ---- Input ---------------------------------------------------------------------------------

void sync_shift_bits(uint16_t mod) {
  kbd_set_shift_bits(kbd_left_shift, (mod & hostkey::mod_lshift) != 0);
  kbd_set_shift_bits(kbd_right_shift, (mod & hostkey::mod_rshift) != 0);
  kbd_set_shift_bits(kbd_ctrl, (mod & hostkey::mod_ctrl) != 0);
  kbd_set_shift_bits(kbd_alt, (mod & hostkey::mod_alt) != 0);
}

// The page reports the lock states with every key; each change is a press of the lock key.
void sync_locks(uint16_t mod) {
  static constexpr struct { uint16_t host; uint8_t bios; } lock_keys[] = {
      {hostkey::mod_caps, kbd_caps_lock}, {hostkey::mod_num, kbd_num_lock}, {hostkey::mod_scroll, kbd_scroll_lock}};
  for (const auto& lock : lock_keys)
    if ((mod & lock.host) != (host.locks & lock.host)) kbd_toggle_lock(lock.bios);
  host.locks = mod & (hostkey::mod_caps | hostkey::mod_num | hostkey::mod_scroll);
}

void flush_move() {
  if (!host.move_pending) return;
  mouse_host_state(host.mouse_x, host.mouse_y, host.mouse_buttons);
  host.move_pending = false;
}

// Page events carry surface coordinates already (the page knows how the canvas is scaled).
void pointer_moved(int x, int y) {
  x = std::clamp(x, 0, gfx_width - 1);
  y = std::clamp(y, 0, gfx_height - 1);
  if (x == host.mouse_x && y == host.mouse_y) return;
  host.mouse_x = x;
  host.mouse_y = y;
  host.move_pending = true;
}

void handle(const int* ev) {
  switch (ev[0]) {
    case ev_key_down: {
      const uint16_t mod = static_cast<uint16_t>(ev[2]);
      sync_shift_bits(mod);
      sync_locks(mod);
      PcKey pc{};
      if (host_map_key(ev[1], mod, &pc)) kbd_push(pc);   // a full buffer loses it, as on a PC
      break;
    }
    case ev_key_up:
    case ev_modifiers: sync_shift_bits(static_cast<uint16_t>(ev[2])); break;
    case ev_move: pointer_moved(ev[1], ev[2]); break;
    case ev_buttons:
      pointer_moved(ev[1], ev[2]);
      flush_move();
      host.mouse_buttons = ev[3] & 7;
      mouse_host_state(host.mouse_x, host.mouse_y, host.mouse_buttons);
      break;
    case ev_close: dos_window_closed();
    default: break;
  }
}

int drain_events() {
  int count = 0, ev[4];
  while (web_next_event(ev)) {
    handle(ev);
    ++count;
  }
  flush_move();
  return count;
}

// ---- The backend ---------------------------------------------------------------------------

bool reachable() { return true; }

bool open_window(std::string*) {
  host = WebHostState{};
  host.open = true;
  web_set_open(1);
  repaint_if_due(now_us());
  return true;
}

void close_window() {
  if (!host.open) return;
  host.open = false;
  web_set_open(0);
}

void pump() {
  if (!host.open) return;
  uint64_t now = now_us();
  if (now - host.last_pump_us < pump_interval_us) return;
  host.last_pump_us = now;
  drain_events();
  repaint_if_due(now);
  if (now - host.last_yield_us >= yield_interval_us) {
    web_yield();
    host.last_yield_us = now_us();
  }
}

// Measured in real time whatever the clock, as the SDL host does: a virtual clock does not move
// while we sleep, so the time it gives (until_us - now) is how long to wait. UINT64_MAX (nothing
// scheduled) waits for an event alone; the page's timer is set a slice at a time, since a timer
// of more than 2^31 ms fires at once.
void wait_events(uint64_t until_us) {
  if (!host.open) return;
  const uint64_t start = clock_us();
  const uint64_t wait_for = until_us > start ? until_us - start : 0;
  const uint64_t start_host = now_us();
  const uint64_t deadline = wait_for > UINT64_MAX - start_host ? UINT64_MAX : start_host + wait_for;
  for (;;) {
    uint64_t now = now_us();
    bool any = drain_events() > 0;
    uint64_t next_paint = repaint_if_due(now);
    if (any || now >= deadline) return;
    uint64_t wait = std::min({deadline - now, next_paint, wait_slice_us});
    web_wait(static_cast<double>(wait) / 1000.0);
    host.last_yield_us = now_us();
  }
}

}  // namespace

const HostBackend host_web = {"web", true, reachable, open_window, close_window, pump, wait_events};

void host_web_keep_clock() {
  clock_origin_us = now_us();
  clock_set_host_time(page_time_us, page_sleep_until);
}
