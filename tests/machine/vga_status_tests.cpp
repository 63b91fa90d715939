#include <gtest/gtest.h>

#include "machine/clock.h"
#include "machine/ports.h"
#include "machine/vga_status.h"

namespace {
TEST(VgaStatus, RetraceAtTheStartOfEachSixtiethOfASecond) {
  struct Case { uint64_t t_us; bool retrace; };
  const Case cases[] = {
      {0, true},          {1399, true},        {1400, false},       {16666, false},
      {16667, true},      {18066, true},       {18067, false},      {33333, false},
      {33334, true},      {1'000'000, true},   {1'001'399, true},   {1'001'400, false},
      {3'600'000'000ull, true}, {3'600'016'666ull, false}, {3'600'016'667ull, true},
  };
  for (const Case& c : cases) {
    uint8_t v = vga_status_at_us(c.t_us);
    EXPECT_EQ((v & vga_retrace_bit) != 0, c.retrace) << "at " << c.t_us << " us";
    EXPECT_EQ((v & vga_display_disabled_bit) != 0, c.retrace) << "at " << c.t_us << " us";
  }
}

TEST(VgaStatus, SixtyRetracesInASecond) {
  int starts = 0;
  bool before = false;
  for (uint64_t t = 0; t < 1'000'000; t += 10) {
    bool now = vga_status_at_us(t) & vga_retrace_bit;
    if (now && !before) ++starts;
    before = now;
  }
  EXPECT_EQ(starts, 60);
}

// The wait loop of a program: out of any retrace in progress, then to the start of the next.
TEST(VgaStatus, RetraceWaitOnThePortEndsAtTheNextFrame) {
  clock_init(true);
  port_reset();
  vga_status_attach();
  clock_wait_until_us(500);   // inside the first retrace
  while (inportb(0x3DA) & 0x08) {}
  EXPECT_EQ(clock_us(), 1400u);
  while (!(inportb(0x3DA) & 0x08)) {}
  EXPECT_EQ(clock_us(), 16667u);
  port_reset();
}
}  // namespace
