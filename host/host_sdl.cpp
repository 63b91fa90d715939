// The window host through SDL2: host keys and the pointer as PC keys and driver states.
//
// Sections: state - painting - input - window close - opening - the backend.
#include "host/host_sdl.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgi/graphics.h"
#include "dos/console.h"
#include "dos/hooks.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "host/audio_sdl.h"
#include "host/host_frame.h"
#include "host/host_keycodes.h"
#include "host/host_keymap.h"
#include "machine/clock.h"

// The keymap takes SDL's codes as host/host_keycodes.h writes them out.
static_assert(hostkey::f1 == SDLK_F1 && hostkey::f10 == SDLK_F10 && hostkey::home == SDLK_HOME &&
              hostkey::up == SDLK_UP && hostkey::kp_0 == SDLK_KP_0 && hostkey::kp_period == SDLK_KP_PERIOD &&
              hostkey::kp_enter == SDLK_KP_ENTER && hostkey::delete_ == SDLK_DELETE &&
              hostkey::insert == SDLK_INSERT && hostkey::kp_divide == SDLK_KP_DIVIDE);
static_assert(hostkey::mod_shift == KMOD_SHIFT && hostkey::mod_ctrl == KMOD_CTRL && hostkey::mod_alt == KMOD_ALT &&
              hostkey::mod_num == KMOD_NUM && hostkey::mod_caps == KMOD_CAPS && hostkey::mod_scroll == KMOD_SCROLL);

namespace {

// ---- State ---------------------------------------------------------------------------------

constexpr uint64_t pump_interval_us = 2000;     // events are looked at no more often than this
// The longest single sleep in a wait for events: SDL's wait does not return for a signal, so a
// stop request from outside (SIGTERM) is seen within this.
constexpr uint64_t wait_slice_us = 1'000'000;

struct HostState {
  bool open = false;        // the video subsystem is ours (and maybe a window, half made)
  SDL_Window* sdl_window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  uint64_t last_pump_us = 0;
  HostRepaint repaint;      // what was painted last, and when
  // Pointer: the last state queued to the mouse driver, and a move not yet queued.
  int mouse_x = 0, mouse_y = 0, mouse_buttons = 0;
  bool move_pending = false;
  uint16_t locks = 0;       // SDL's Caps/Num/Scroll Lock bits as last passed on
  uint64_t position_sets = 0;  // mouse_position_set_count when last followed
  uint64_t frames = 0;      // frames painted
} host;

uint64_t steady_clock_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

HostTimeSource time_source = steady_clock_us;

uint64_t host_time_us() { return time_source(); }

// Time since an earlier moment; 0 if that moment was taken after `now_us` (the two readings
// can come in either order when an event handler reads the time itself).
uint64_t since(uint64_t now_us, uint64_t then_us) { return now_us > then_us ? now_us - then_us : 0; }

// ---- Painting ------------------------------------------------------------------------------

void paint(const HostShown& s) {
  void* pixels = nullptr;
  int pitch_bytes = 0;
  if (SDL_LockTexture(host.texture, nullptr, &pixels, &pitch_bytes) != 0) return;
  host_draw_view(s, static_cast<uint32_t*>(pixels), pitch_bytes / 4);
  SDL_UnlockTexture(host.texture);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(host.renderer, &out_w, &out_h);
  HostViewport vp = host_fit(out_w, out_h);
  SDL_Rect dst{vp.x, vp.y, vp.w, vp.h};
  SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
  SDL_RenderClear(host.renderer);
  SDL_RenderCopy(host.renderer, host.texture, nullptr, &dst);
  SDL_RenderPresent(host.renderer);
  ++host.frames;
}

uint64_t repaint_if_due(uint64_t now_us) { return host_repaint_if_due(host.repaint, now_us, paint); }

// ---- Input ---------------------------------------------------------------------------------

void sync_shift_bits(uint16_t mod) {
  kbd_set_shift_bits(kbd_left_shift, (mod & KMOD_LSHIFT) != 0);
  kbd_set_shift_bits(kbd_right_shift, (mod & KMOD_RSHIFT) != 0);
  kbd_set_shift_bits(kbd_ctrl, (mod & KMOD_CTRL) != 0);
  kbd_set_shift_bits(kbd_alt, (mod & KMOD_ALT) != 0);
}

// SDL follows the host's lock state (its lights); each change is a press of the lock key.
void sync_locks(uint16_t mod) {
  static constexpr struct { uint16_t sdl; uint8_t bios; } lock_keys[] = {
      {KMOD_CAPS, kbd_caps_lock}, {KMOD_NUM, kbd_num_lock}, {KMOD_SCROLL, kbd_scroll_lock}};
  for (const auto& lock : lock_keys)
    if ((mod & lock.sdl) != (host.locks & lock.sdl)) kbd_toggle_lock(lock.bios);
  host.locks = mod & (KMOD_CAPS | KMOD_NUM | KMOD_SCROLL);
}

void key_down(const SDL_KeyboardEvent& key) {
  sync_shift_bits(key.keysym.mod);
  sync_locks(key.keysym.mod);
  PcKey pc{};
  // A key the full buffer cannot take is lost, as on a PC.
  if (host_map_key(key.keysym.sym, key.keysym.mod, &pc)) kbd_push(pc);
}

void window_to_surface(int wx, int wy, int* sx, int* sy) {
  int w = 0, h = 0;
  SDL_GetWindowSize(host.sdl_window, &w, &h);
  host_to_surface(host_fit(w, h), wx, wy, sx, sy);
}

// Moves are queued once per pump (the newest position); a button change at once, after any
// move before it, so that the driver sees where the press happened.
void flush_move() {
  if (!host.move_pending) return;
  mouse_host_state(host.mouse_x, host.mouse_y, host.mouse_buttons);
  host.move_pending = false;
}

void pointer_moved(int wx, int wy) {
  int x, y;
  window_to_surface(wx, wy, &x, &y);
  if (x == host.mouse_x && y == host.mouse_y) return;
  host.mouse_x = x;
  host.mouse_y = y;
  host.move_pending = true;
}

void button_changed(const SDL_MouseButtonEvent& b) {
  int bit = b.button == SDL_BUTTON_LEFT ? 1 : b.button == SDL_BUTTON_RIGHT ? 2
          : b.button == SDL_BUTTON_MIDDLE ? 4 : 0;
  if (bit == 0) return;
  pointer_moved(b.x, b.y);
  flush_move();
  host.mouse_buttons = b.state == SDL_PRESSED ? host.mouse_buttons | bit : host.mouse_buttons & ~bit;
  mouse_host_state(host.mouse_x, host.mouse_y, host.mouse_buttons);
}

// The program put the driver's pointer somewhere (function 4): the host's pointer goes there
// too, or its next move would take the driver's pointer straight back. Only while the pointer
// is over the window: it is not taken from another window the user is working in.
void follow_position_set() {
  uint64_t sets = mouse_position_set_count();
  if (sets == host.position_sets) return;
  host.position_sets = sets;
  if (SDL_GetMouseFocus() != host.sdl_window) return;
  int x, y, w = 0, h = 0;
  mouse_cursor_position(&x, &y);
  SDL_GetWindowSize(host.sdl_window, &w, &h);
  HostViewport vp = host_fit(w, h);
  host.mouse_x = x;  // the motion the warp causes then maps to where the driver already is
  host.mouse_y = y;
  SDL_WarpMouseInWindow(host.sdl_window, vp.x + (2 * x + 1) * vp.w / (2 * gfx_width),
                        vp.y + (2 * y + 1) * vp.h / (2 * gfx_height));
}

// ---- Window close --------------------------------------------------------------------------

// The user who closes the window wants the program gone: it ends at once, wherever it is (a
// sweep, a delay, its closing title screen), once its own close handler has silenced it.
void window_event(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: dos_window_closed();
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_FOCUS_GAINED: sync_shift_bits(SDL_GetModState()); break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN: host.repaint.must_paint = true; break;
    default: break;
  }
}

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: key_down(e.key); break;
    case SDL_KEYUP: sync_shift_bits(e.key.keysym.mod); break;
    case SDL_MOUSEMOTION: pointer_moved(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: button_changed(e.button); break;
    case SDL_WINDOWEVENT: window_event(e.window); break;
    case SDL_AUDIODEVICEREMOVED: audio_sdl_check_devices(); break;
    default: break;  // SDL_QUIT follows every close of the last window: handled above
  }
}

int drain_events() {
  int count = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    handle(e);
    ++count;
  }
  flush_move();
  follow_position_set();
  return count;
}

// ---- Opening -------------------------------------------------------------------------------

// The window opens as large as the screen has room for, in whole pixels.
bool create_window(std::string* message) {
  SDL_Rect usable{0, 0, gfx_width, gfx_height};
  int scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? host_opening_scale(usable.w, usable.h) : 1;
  host.sdl_window = SDL_CreateWindow("Sonoprobe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     gfx_width * scale, gfx_height * scale, SDL_WINDOW_RESIZABLE);
  if (host.sdl_window) host.renderer = SDL_CreateRenderer(host.sdl_window, -1, 0);
  if (host.renderer)
    host.texture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, gfx_width, gfx_height);
  if (host.texture) return true;
  if (message) *message = std::string("cannot open the window: ") + SDL_GetError();
  return false;
}

void set_hints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");        // Ctrl+C in the terminal ends as usual
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");   // an idle program keeps no screen awake
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // whole pixels, no blur
}

// SDL's drivers for a real display. When none of them can connect (to an X server that is
// starting afresh, say), SDL falls back to a stand-in of its own ("offscreen"), whose window
// nobody sees: the program then ran on unseen, and did not notice the display's end.
bool real_driver(const char* driver) {
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// The display found is kept for the window to open on. An X server whose last client leaves
// starts afresh and takes no client for a moment: a second connection made right after this
// one closed could find none there (on a loaded machine it did, and SDL then opened its
// stand-in).
bool video_kept = false;   // display_reachable's video subsystem, handed to open_window

bool display_reachable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
  if (video_kept) return true;
  set_hints();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  video_kept = real_driver(SDL_GetCurrentVideoDriver());
  if (!video_kept) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return video_kept;
}

// Xlib calls this when the connection to the X server is lost (the server ended); left to
// itself it ends the process there and then, with the audio thread still mixing from what the
// exit destroys. The window is let go without a call to the display (every one would fail
// again), and the runtime ends the program in order. The handler may not return to Xlib.
int on_display_lost(Display*) {
  host = HostState{};
  dos_display_lost();
}

// The handler is the process's own, for the one display connection SDL makes.
void catch_display_loss() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(on_display_lost);
}

#if defined(__SANITIZE_ADDRESS__)
// Under the leak checker. SDL unloads the libraries it loaded for the window (the GL driver, X
// extensions) when the window closes, and what they still held then looks leaked: marked never
// to be unloaded, they keep it in view. D-Bus, which SDL starts for the desktop's services,
// keeps a block to the end of the process; it is the one library whose leaks are not reported.
// The program's own leaks are reported as ever.
int keep_loaded(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
    dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}
void keep_window_libraries() { dl_iterate_phdr(keep_loaded, nullptr); }
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#else
void keep_window_libraries() {}
#endif

void close_window() {
  if (!host.open) return;
  keep_window_libraries();
  if (host.texture) SDL_DestroyTexture(host.texture);
  if (host.renderer) SDL_DestroyRenderer(host.renderer);
  if (host.sdl_window) SDL_DestroyWindow(host.sdl_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  host = HostState{};
}

bool open_window(std::string* message) {
  close_window();
  set_hints();
  if (!video_kept && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (message) *message = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  video_kept = false;   // the window's now: close_window lets it go
  host.open = true;
  if (!real_driver(SDL_GetCurrentVideoDriver())) {
    if (message)
      *message = std::string("cannot open the window: no display answered (SDL offered its \"") +
                 SDL_GetCurrentVideoDriver() + "\" stand-in)";
    close_window();
    return false;
  }
  catch_display_loss();
  if (!create_window(message)) {
    close_window();
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);  // the mouse driver's arrow is the only pointer in the window
  SDL_StopTextInput();          // keys are taken as keys; no input method in between
  host.position_sets = mouse_position_set_count();
  repaint_if_due(host_time_us());
  return true;
}

void pump() {
  if (!host.open) return;
  uint64_t now = host_time_us();
  if (since(now, host.last_pump_us) < pump_interval_us) return;
  host.last_pump_us = now;
  drain_events();
  repaint_if_due(now);
}

// The wait is measured in real time whatever the clock: a virtual clock does not move while
// we sleep, so the time it gives (until_us - now) is how long to wait.
void wait_events(uint64_t until_us) {
  if (!host.open) return;
  uint64_t start_clock_us = clock_us();
  uint64_t wait_for_us = since(until_us, start_clock_us);   // UINT64_MAX: no deadline
  uint64_t start_us = host_time_us();
  uint64_t deadline_us = wait_for_us > UINT64_MAX - start_us ? UINT64_MAX : start_us + wait_for_us;
  for (;;) {
    uint64_t now = host_time_us();
    bool any = drain_events() > 0;
    uint64_t next_paint_us = repaint_if_due(now);
    if (any || now >= deadline_us) return;
    uint64_t wait_us = std::min({deadline_us - now, wait_slice_us, next_paint_us});
    SDL_WaitEventTimeout(nullptr, static_cast<int>((wait_us + 999) / 1000));
    if (wait_us == wait_slice_us) return;   // the caller looks for a stop request
  }
}

}  // namespace

// ---- The backend ---------------------------------------------------------------------------

const HostBackend host_sdl = {"SDL", true, display_reachable, open_window, close_window, pump, wait_events};

void host_sdl_set_time_source(HostTimeSource now_us) { time_source = now_us ? now_us : steady_clock_us; }

uint64_t host_sdl_frames_painted() { return host.frames; }
