#include <gtest/gtest.h>

#include <vector>

#include "machine/clock.h"
#include "machine/clock_host.h"
#include "machine/dsp_device.h"
#include "machine/ports.h"
#include "machine/sound_card.h"
#include "runtime/delay.h"

namespace {
class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_init(true);
    port_reset();
  }
  void TearDown() override { port_reset(); }
};

TEST_F(VirtualClock, StartsAtZero) {
  EXPECT_EQ(clock_us(), 0u);
  EXPECT_EQ(clock_ms(), 0u);
  EXPECT_TRUE(clock_virtual());
}

TEST_F(VirtualClock, DelayAdvancesExactlyItsMilliseconds) {
  struct Case { unsigned ms; uint64_t after_us; };
  const Case cases[] = {{0, 0}, {1, 1000}, {10, 11000}, {3000, 3011000}, {65535, 68546000}};
  for (const Case& c : cases) {
    delay(c.ms);
    EXPECT_EQ(clock_us(), c.after_us) << "after delay(" << c.ms << ")";
  }
  EXPECT_EQ(clock_ms(), 68546u);
}

TEST_F(VirtualClock, DelayCountsAsActivityEvenForZero) {
  uint64_t before = clock_activity();
  delay(0);
  EXPECT_GT(clock_activity(), before);
}

TEST_F(VirtualClock, PortAccessesCostOneMicrosecondEach) {
  for (int i = 0; i < 100; ++i) inportb(0x3DA);
  EXPECT_EQ(clock_us(), 100 * port_access_us);
  outportb(0x388, 0x20);
  EXPECT_EQ(clock_us(), 101 * port_access_us);
}

TEST_F(VirtualClock, WaitUntilNeverGoesBackwards) {
  clock_wait_until_us(5000);
  EXPECT_EQ(clock_us(), 5000u);
  clock_wait_until_us(100);
  EXPECT_EQ(clock_us(), 5000u);
}

TEST_F(VirtualClock, AdvancingAndWaitingAreNotActivity) {
  uint64_t before = clock_activity();
  clock_advance_us(10);
  clock_wait_until_us(1'000'000);
  EXPECT_EQ(clock_activity(), before);
}

TEST_F(VirtualClock, InitStartsAgainFromZero) {
  delay(50);
  clock_init(true);
  EXPECT_EQ(clock_us(), 0u);
  EXPECT_EQ(clock_activity(), 0u);
}

TEST_F(VirtualClock, OtherThreadsSeeTheTimeOfTheLatestDelayOrWait) {
  for (int i = 0; i < 100; ++i) inportb(0x3DA);
  EXPECT_EQ(clock_shared_us(), 0u) << "a port access does not publish its microsecond";
  delay(2);
  EXPECT_EQ(clock_shared_us(), 2100u);
  clock_wait_until_us(9000);
  EXPECT_EQ(clock_shared_us(), 9000u);
  clock_advance_us(7);
  EXPECT_EQ(clock_shared_us(), 9007u);
}

TEST(RealClock, AdvanceDoesNotMoveIt) {
  clock_init(false);
  EXPECT_FALSE(clock_virtual());
  clock_advance_us(10'000'000);
  EXPECT_LT(clock_us(), 10'000'000u);
  clock_init(true);
}
// The real clock on a host timer of the test's own, which moves when the clock sleeps and in
// steps of its own as it is read: by default 1 us every 1000 reads (a read costs about a
// nanosecond), or as a browser's timer does, in 100 us steps.
struct FakeHost {
  uint64_t now_us = 0;
  uint64_t wakes_late_us = 0;     // every sleep ends this much after its time
  uint64_t step_us = 1;           // the timer moves by step_us every reads_per_step reads
  uint64_t reads_per_step = 1000;
  uint64_t reads = 0;
  std::vector<uint64_t> slept_until;
};
FakeHost host;

uint64_t host_now() {
  if (++host.reads % host.reads_per_step == 0) host.now_us += host.step_us;
  return host.now_us;
}
void host_sleep_until(uint64_t t_us) {
  host.slept_until.push_back(t_us);
  if (t_us > host.now_us) host.now_us = t_us + host.wakes_late_us;
}

class RealClockOnAHostTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    host = FakeHost{};
    clock_set_host_time(host_now, host_sleep_until);
    clock_init(false);
    port_reset();
  }
  void TearDown() override {
    port_reset();
    clock_set_host_time(nullptr, nullptr);
    clock_init(true);
  }
};

int16_t silent_line(uint64_t) { return 0; }

// The DSP's conversion, ready 45 us after its command: the status read that finds it ready is
// the 45th, on a timer that moves 1 us in a thousand reads and on one that moves in 100 us
// steps every 10 reads alike.
TEST_F(RealClockOnAHostTimer, GivenAnyHostTimerWhenTheDspConvertsThenItsStatusReadsTakeTheBusTime) {
  struct Timer { uint64_t step_us, reads_per_step; };
  for (const Timer timer : {Timer{100, 10}, Timer{1, 1000}}) {
    const uint64_t step_us = timer.step_us;
    host = FakeHost{};
    host.step_us = timer.step_us;
    host.reads_per_step = timer.reads_per_step;
    clock_init(false);
    dsp_device_attach(silent_line);
    outportb(dsp_write_port, dsp_direct_adc);
    const uint64_t command_us = clock_us();
    int reads = 1;
    while ((inportb(dsp_read_status_port) & dsp_status_bit) == 0 && reads < 1000) ++reads;
    EXPECT_EQ(reads, 45) << "timer step " << step_us << " us";
    EXPECT_EQ(clock_us() - command_us, 45u) << "timer step " << step_us << " us";
    EXPECT_TRUE(host.slept_until.empty()) << "45 us ahead is no reason to sleep";
    dsp_device_detach();
  }
}

// 10,000 accesses with no wait between: the clock reads their bus time exactly, and it slept on
// the way, so that the host was never more than a millisecond and a look behind.
TEST_F(RealClockOnAHostTimer, GivenALongRunOfAccessesWhenNothingWaitsThenTheHostIsMadeToKeepUp) {
  for (int i = 0; i < 10'000; ++i) inportb(0x300);
  EXPECT_EQ(clock_us(), 10'000u);
  EXPECT_GE(host.now_us, 10'000u - 1250u);
  EXPECT_FALSE(host.slept_until.empty());
  for (size_t i = 1; i < host.slept_until.size(); ++i)
    EXPECT_GT(host.slept_until[i], host.slept_until[i - 1]) << "sleep " << i;
}

// Steps of a sweep: 100 waits of 1 ms each to a deadline in the clock's time, on a host whose
// sleeps all wake 300 us late. The clock reads the deadlines themselves, so the lateness does
// not add up: 100 steps are 100 ms, not 130.
TEST_F(RealClockOnAHostTimer, GivenLateWakeUpsWhenWaitingStepByStepThenTheyDoNotAddUp) {
  host.wakes_late_us = 300;
  for (int step = 0; step < 100; ++step) {
    for (int i = 0; i < 50; ++i) inportb(0x300);
    clock_wait_until_us(clock_us() + 1000);
  }
  EXPECT_EQ(clock_us(), 100u * (1000 + 50));
  EXPECT_EQ(host.now_us, 100u * (1000 + 50) + 300);
}

// The program's own work takes the host's time, not the bus's: the clock follows a host that
// has run ahead, to within a millisecond, and never goes back.
TEST_F(RealClockOnAHostTimer, GivenAHostThatRanAheadWhenReadThenTheClockFollowsIt) {
  host.now_us = 50'000;
  const uint64_t now = clock_us();
  EXPECT_GE(now, 49'000u);
  EXPECT_LE(now, 50'000u);
  host.now_us = 10;   // a host timer that stepped back changes nothing
  EXPECT_GE(clock_us(), now);
}
}  // namespace
