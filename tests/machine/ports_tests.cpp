#include <gtest/gtest.h>

#include <vector>

#include "machine/clock.h"
#include "machine/ports.h"

namespace {
struct Access { char kind; uint16_t port; uint8_t value; uint64_t at_us; };
std::vector<Access> trace;

uint8_t trace_read(uint16_t port) {
  trace.push_back({'r', port, 0, clock_us()});
  return static_cast<uint8_t>(port & 0xFF);
}
void trace_write(uint16_t port, uint8_t value) { trace.push_back({'w', port, value, clock_us()}); }

class PortBus : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_init(true);
    port_reset();
    trace.clear();
  }
  void TearDown() override { port_reset(); }
};

TEST_F(PortBus, UnclaimedPortsReadAsEmptyBusAndIgnoreWrites) {
  for (uint16_t port : {0x0000, 0x0220, 0x0388, 0x03DA, 0xFFFF}) {
    outportb(port, 0x12);
    EXPECT_EQ(inportb(port), 0xFF) << "port " << port;
  }
}

TEST_F(PortBus, ClaimedRangeReachesItsHandlersAndNothingOutside) {
  port_register(0x388, 2, trace_read, trace_write);
  EXPECT_EQ(inportb(0x387), 0xFF);
  EXPECT_EQ(inportb(0x388), 0x88);
  EXPECT_EQ(inportb(0x389), 0x89);
  EXPECT_EQ(inportb(0x38A), 0xFF);
  outportb(0x389, 0x42);
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[2].kind, 'w');
  EXPECT_EQ(trace[2].port, 0x389);
  EXPECT_EQ(trace[2].value, 0x42);
}

TEST_F(PortBus, AccessTimeIsSpentBeforeTheDeviceSeesIt) {
  port_register(0x22C, 1, trace_read, trace_write);
  outportb(0x22C, 0x20);
  inportb(0x22C);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].at_us, 1u);
  EXPECT_EQ(trace[1].at_us, 2u);
}

TEST_F(PortBus, EveryAccessIsActivity) {
  uint64_t before = clock_activity();
  inportb(0x300);
  outportb(0x300, 1);
  EXPECT_EQ(clock_activity(), before + 2);
}

TEST_F(PortBus, NullHandlersActAsTheEmptyBus) {
  port_register(0x22A, 1, nullptr, trace_write);
  EXPECT_EQ(inportb(0x22A), 0xFF);
  port_register(0x22E, 1, trace_read, nullptr);
  outportb(0x22E, 5);
  EXPECT_TRUE(trace.empty());
}

TEST_F(PortBus, UnregisterReleasesOnlyItsRange) {
  port_register(0x388, 2, trace_read, trace_write);
  port_unregister(0x388, 1);
  EXPECT_EQ(inportb(0x388), 0xFF);
  EXPECT_EQ(inportb(0x389), 0x89);
}

TEST_F(PortBus, RangeAtTheTopOfTheAddressSpaceStopsThere) {
  port_register(0xFFFE, 10, trace_read, nullptr);
  EXPECT_EQ(inportb(0xFFFF), 0xFF & 0xFFFF);
  EXPECT_EQ(inportb(0x0000), 0xFF);
  EXPECT_EQ(trace.size(), 1u);
}
}  // namespace
