// A started control panel for tests of the application's handlers: every module of the
// program at its start before and after each test (ProgramTest), an FM register file on the
// chip's ports, the VGA status register, the toolkit started, the tone state set and every
// View built, with only the main window open.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/controls.h"
#include "generator/generator.h"
#include "generator/panel.h"
#include "generator/readout.h"
#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "tests/support/fm_register_file.h"
#include "machine/vga_status.h"
#include "drivers/fm.h"
#include "tests/support/session_fixture.h"
#include "xview/internal.h"

class PanelTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    fm_regs_attach();
    vga_status_attach();
    xv_init(DETECT, 9);
    tone_init();
    build_panel();
    xv_open(panel.main_window);
  }

  static int pixel(int x, int y) { return gfx_pixels()[y * gfx_width + x]; }
  // Whether any pixel of the colour lies inside the rectangle (both corners included).
  static bool has_colour(int colour, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (pixel(x, y) == colour) return true;
      }
    }
    return false;
  }
  // The F-number channel 1 holds on the chip: 0xA0 low 8 bits, 0xB0 bits 0-1 high.
  static int chip_fnum() { return fm_regs.reg[0xA0] | (fm_regs.reg[0xB0] & 3) << 8; }
  static int chip_block() { return fm_regs.reg[0xB0] >> 2 & 7; }
  static bool chip_key_on() { return (fm_regs.reg[0xB0] & 0x20) != 0; }
  // The characters a pane's ring holds, oldest first.
  static std::string pane_text(const View* pane) {
    std::string out;
    for (uint16_t i = pane->oldest_pos; i != pane->write_pos;
         i = static_cast<uint16_t>((i + 1) % (pane->last_index + 1))) {
      out += static_cast<char>(pane->ring[i]);
    }
    return out;
  }
};
