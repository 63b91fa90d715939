// The window host with the whole platform behind it, on SDL's dummy video driver: events
// are pushed into SDL's queue as the window system would deliver them, and the host's time is
// the test's own, so frame pacing is deterministic.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/console.h"
#include "dos/keyboard.h"
#include "dos/mouse.h"
#include "host/host_keymap.h"
#include "host/host_sdl.h"
#include "machine/clock.h"
#include "runtime/session.h"

namespace {

uint64_t fake_now_us = 0;
uint64_t fake_time() { return fake_now_us; }

void push_key(int32_t sym, uint16_t mod, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void push_motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void push_button(uint8_t button, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void push_close() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
}

class HostWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");       // a window in memory only
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");  // no GL driver loaded into the tests
    fake_now_us = 1'000'000;
    host_sdl_set_time_source(fake_time);
    session_poll_reset();   // input polls never count as idle here
    clock_init(true);
    kbd_reset();
    mouse_reset_state();
    gfx_reset();
    console_init(false);
    std::string message;
    if (!host_sdl.open(&message)) GTEST_SKIP() << "no dummy video: " << message;
  }
  void TearDown() override {
    host_sdl.close();
    host_sdl_set_time_source(nullptr);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    gfx_reset();
    mouse_reset_state();
    kbd_reset();
  }
  // One pump, a little later than the last (pumps closer than 2 ms apart do nothing).
  void pump(uint64_t later_us = 3000) {
    fake_now_us += later_us;
    host_sdl.pump();
  }
  static uint16_t next_key() {
    uint16_t key = 0;
    return bios_key_peek(&key) ? bios_key_read() : 0;
  }
};

// ---- Keys ----------------------------------------------------------------------------------

TEST_F(HostWindow, KeysReachTheBiosBufferAsPcKeys) {
  push_key(SDLK_a, KMOD_LSHIFT);
  push_key(SDLK_LSHIFT, KMOD_LSHIFT);   // a modifier alone gives no key
  push_key(SDLK_F1, 0);
  push_key(SDLK_x, KMOD_LALT);
  pump();
  EXPECT_EQ(next_key(), 0x1E41);  // 'A'
  EXPECT_EQ(next_key(), 0x3B00);  // F1
  EXPECT_EQ(next_key(), 0x2D00);  // Alt-X
  EXPECT_EQ(next_key(), 0);
}

TEST_F(HostWindow, AKeyPressedWhileTheBufferIsFullIsLost) {
  for (int i = 0; i < kbd_buffer_keys + 1; ++i) push_key(SDLK_1 + (i % 9), 0);
  pump();
  EXPECT_EQ(kbd_buffered(), kbd_buffer_keys);
  EXPECT_EQ(next_key(), 0x0231);  // the first one is still there
}

TEST_F(HostWindow, CapsLockTogglesWithTheHostsLockState) {
  push_key(SDLK_CAPSLOCK, KMOD_CAPS);
  push_key(SDLK_q, KMOD_CAPS);
  pump();
  EXPECT_TRUE(bios_shift_state() & kbd_caps_lock);
  EXPECT_EQ(next_key(), 0x1051);  // 'Q'
  push_key(SDLK_CAPSLOCK, 0);
  push_key(SDLK_q, 0);
  pump();
  EXPECT_FALSE(bios_shift_state() & kbd_caps_lock);
  EXPECT_EQ(next_key(), 0x1071);  // 'q'
}

TEST_F(HostWindow, ScrollLockTogglesItsBit) {
  push_key(SDLK_SCROLLLOCK, KMOD_SCROLL);
  pump();
  EXPECT_TRUE(bios_shift_state() & kbd_scroll_lock);
  EXPECT_EQ(kbd_buffered(), 0);
}

struct HeldCase {
  const char* what;
  int32_t sym;
  uint16_t mod;
  uint8_t bit;
};

class HostWindowHeld : public HostWindow, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HostWindowHeld, HeldModifiersSetTheirShiftBitsUntilReleased) {
  const HeldCase& c = GetParam();
  push_key(c.sym, c.mod);
  pump();
  EXPECT_EQ(bios_shift_state() & 0x0F, c.bit) << c.what;
  push_key(c.sym, 0, false);
  pump();
  EXPECT_EQ(bios_shift_state() & 0x0F, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Modifiers, HostWindowHeld, ::testing::Values(
    HeldCase{"left Shift", SDLK_LSHIFT, KMOD_LSHIFT, kbd_left_shift},
    HeldCase{"right Shift", SDLK_RSHIFT, KMOD_RSHIFT, kbd_right_shift},
    HeldCase{"Ctrl", SDLK_RCTRL, KMOD_RCTRL, kbd_ctrl},
    HeldCase{"Alt", SDLK_LALT, KMOD_LALT, kbd_alt}));

// A window key and a scripted character must give the program the same code.
TEST(HostKeymapAgainstScripts, EveryPrintableCharacterGivesTheScriptsCode) {
  for (int32_t keycode = ' '; keycode < 127; ++keycode)
    for (uint16_t mod : {uint16_t{0}, uint16_t{KMOD_LSHIFT}}) {
      PcKey key{};
      if (!host_map_key(keycode, mod, &key)) continue;
      PcKey scripted = kbd_key_for_char(static_cast<char>(key.ascii));
      EXPECT_EQ(scripted.scan, key.scan) << "character '" << char(key.ascii) << "'";
    }
}

// ---- Pointer -------------------------------------------------------------------------------

TEST_F(HostWindow, APressAndItsReleaseAreQueuedWhereTheyHappened) {
  push_motion(110, 55);
  push_button(SDL_BUTTON_LEFT, true, 120, 60);
  push_motion(130, 70);
  push_button(SDL_BUTTON_LEFT, false, 130, 70);
  pump();
  int b, x, y;
  mouse_read(&b, &x, &y);
  EXPECT_EQ((std::array{b, x, y}), (std::array{0, 120, 60}));  // moved to the press
  mouse_read(&b, &x, &y);
  EXPECT_EQ((std::array{b, x, y}), (std::array{1, 120, 60}));  // the press
  mouse_read(&b, &x, &y);
  EXPECT_EQ((std::array{b, x, y}), (std::array{1, 130, 70}));  // the drag
  mouse_read(&b, &x, &y);
  EXPECT_EQ((std::array{b, x, y}), (std::array{0, 130, 70}));  // the release
  EXPECT_FALSE(mouse_state_pending());
}

TEST_F(HostWindow, MovesWithinOnePumpGiveOnlyTheNewestPosition) {
  for (int i = 0; i < 50; ++i) push_motion(10 + i, 20 + i);
  pump();
  int b, x, y;
  mouse_read(&b, &x, &y);
  EXPECT_EQ(x, 59);
  EXPECT_EQ(y, 69);
  EXPECT_FALSE(mouse_state_pending());
}

TEST_F(HostWindow, ButtonsMapToTheDriversBits) {
  push_button(SDL_BUTTON_RIGHT, true, 5, 5);
  push_button(SDL_BUTTON_MIDDLE, true, 5, 5);
  pump();
  int b, x, y;
  for (int expected : {0, 2, 6}) {
    mouse_read(&b, &x, &y);
    EXPECT_EQ(b, expected);
  }
}

// ---- Window close --------------------------------------------------------------------------

using HostWindowDeathTest = HostWindow;

void say_silenced() { std::fprintf(stderr, "silenced\n"); }

// Closing the window ends the program in the pump that sees the close, with no time passing,
// whether it is on its graphics screen or on its text screen (its closing title), and the
// program's close handler runs first.
TEST_F(HostWindowDeathTest, ClosingTheWindowEndsTheProgramAtOnceAfterItsHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool graphics : {true, false}) {
    SCOPED_TRACE(graphics ? "graphics screen" : "text screen");
    EXPECT_EXIT(
        {
          int driver = DETECT;
          int mode = 0;
          if (graphics) initgraph(&driver, &mode, "");
          session_set_close_handler(say_silenced);
          push_close();
          pump();
          std::fprintf(stderr, "still running\n");
          std::exit(3);
        },
        ::testing::ExitedWithCode(0), "^silenced\n$");
  }
}

TEST_F(HostWindowDeathTest, WithoutAHandlerTheCloseStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        session_set_close_handler(nullptr);
        push_close();
        pump();
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- Painting ------------------------------------------------------------------------------

TEST_F(HostWindow, PaintsOnlyWhenWhatItShowsChanges) {
  EXPECT_GE(host_sdl_frames_painted(), 1u);   // the first frame at once
  _setcursortype(_NOCURSOR);              // a blinking cursor would repaint by itself
  pump(20'000);                           // the window's own first events (shown, exposed)
  uint64_t frames = host_sdl_frames_painted();
  for (int i = 0; i < 20; ++i) pump(10'000);
  EXPECT_EQ(host_sdl_frames_painted(), frames) << "nothing changed";
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  pump(20'000);
  EXPECT_EQ(host_sdl_frames_painted(), frames + 1) << "graphics started";
  putpixel(1, 1, WHITE);
  pump(20'000);
  EXPECT_EQ(host_sdl_frames_painted(), frames + 2) << "a pixel changed";
  int buttons;
  mouse_reset(&buttons);
  mouse_show();
  pump(20'000);
  EXPECT_EQ(host_sdl_frames_painted(), frames + 3) << "the arrow appeared";
  push_motion(300, 200);
  pump(20'000);
  EXPECT_EQ(host_sdl_frames_painted(), frames + 3) << "the driver has not read the move yet";
  int b, x, y;
  mouse_read(&b, &x, &y);
  pump(20'000);
  EXPECT_EQ(host_sdl_frames_painted(), frames + 4) << "the arrow moved";
}

TEST_F(HostWindow, ChangesComingFasterThanSixtyFramesASecondWaitForTheirFrame) {
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  pump(20'000);
  uint64_t frames = host_sdl_frames_painted();
  putpixel(1, 1, WHITE);
  pump(5'000);
  EXPECT_EQ(host_sdl_frames_painted(), frames) << "5 ms after the last frame";
  putpixel(2, 1, WHITE);
  pump(5'000);
  EXPECT_EQ(host_sdl_frames_painted(), frames);
  pump(7'000);   // 17 ms after the last frame
  EXPECT_EQ(host_sdl_frames_painted(), frames + 1) << "both changes in one frame";
}

TEST_F(HostWindow, TheTextCursorBlinksAndAHiddenOneCostsNoFrames) {
  _setcursortype(_NOCURSOR);
  pump(20'000);
  uint64_t frames = host_sdl_frames_painted();
  for (int i = 0; i < 100; ++i) pump(10'000);   // one second
  EXPECT_EQ(host_sdl_frames_painted(), frames);
  _setcursortype(_NORMALCURSOR);
  pump(20'000);
  frames = host_sdl_frames_painted();
  for (int i = 0; i < 100; ++i) pump(10'000);
  // 114 ms on, 114 ms off: eight or nine changes in a second.
  EXPECT_GE(host_sdl_frames_painted() - frames, 8u);
  EXPECT_LE(host_sdl_frames_painted() - frames, 9u);
}

}  // namespace
