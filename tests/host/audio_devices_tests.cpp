#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/audio_devices.h"
#include "tests/support/test_case_name.h"

namespace {

// Two null sinks and a sound card, as a PulseAudio server names them.
const std::vector<std::string> devices = {
    "Null Output (left)", "Null Output (right)", "Built-in Audio Analog Stereo (alsa_output.pci)"};

struct ChoiceCase {
  const char* what;
  const char* wanted;
  int expected;              // index into devices, or -1
  const char* refusal_has;   // part of the refusal; "" for none
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.what; }

class AudioDeviceChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(AudioDeviceChoice, ChoosesOnlyWhatIsClear) {
  const ChoiceCase& c = GetParam();
  std::string refusal;
  EXPECT_EQ(audio_choose_device(c.wanted, devices, &refusal), c.expected) << c.what;
  EXPECT_NE(refusal.find(c.refusal_has), std::string::npos) << c.what << ": " << refusal;
  if (!*c.refusal_has) {
    EXPECT_EQ(refusal, "") << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, AudioDeviceChoice, ::testing::Values(
    ChoiceCase{"the whole name", "Null Output (right)", 1, ""},
    ChoiceCase{"the whole name in another case", "null output (LEFT)", 0, ""},
    ChoiceCase{"a part only one name has", "analog", 2, ""},
    ChoiceCase{"the server's own name", "right", 1, ""},
    ChoiceCase{"a part two names have",
               "Null Output", -1, "more than one device's name: \"Null Output (left)\", \"Null Output (right)\";"},
    ChoiceCase{"a part no name has", "usb", -1, "it takes one of \"Null Output (left)\""},
    ChoiceCase{"nothing: the default", "", -1, ""}),
    CaseName());

// A whole name wins over the longer names it is part of, so every device can be chosen.
TEST(AudioDeviceChoiceWhole, AWholeNameThatIsPartOfAnotherStillChoosesItself) {
  std::vector<std::string> sdl_names = {"Null Output", "Null Output (2)"};
  EXPECT_EQ(audio_choose_device("Null Output", sdl_names, nullptr), 0);
  EXPECT_EQ(audio_choose_device("(2)", sdl_names, nullptr), 1);
}

TEST(AudioDeviceChoiceWhole, WithoutDevicesEveryNameIsRefused) {
  std::string refusal;
  EXPECT_EQ(audio_choose_device("Null", {}, &refusal), -1);
  EXPECT_EQ(refusal, "no audio devices were found");
}

}  // namespace

// The names --help lists and the settings choose by: the server's description and its own name,
// without what PipeWire makes up for a device it was given no description for.
TEST(AudioShownName, ReadsWellOnEitherServer) {
  struct Case { const char* description; const char* name; const char* shown; };
  const Case cases[] = {
      {"Null Output", "probe", "Null Output (probe)"},                               // PulseAudio
      {"Monitor of Null Output", "probe.monitor", "Monitor of Null Output (probe.monitor)"},
      {"probe Audio/Sink sink", "probe", "probe"},                                   // PipeWire
      {"Monitor of probe Audio/Sink sink", "probe.monitor", "Monitor of probe (probe.monitor)"},
      {"mic Audio/Source source", "mic", "mic"},
      {"Built-in Audio Analog Stereo", "alsa_output.pci-0000_00_1f.3.analog-stereo",
       "Built-in Audio Analog Stereo (alsa_output.pci-0000_00_1f.3.analog-stereo)"},
      {"", "probe", "probe"},
  };
  for (const Case& c : cases) EXPECT_EQ(audio_shown_name(c.description, c.name), c.shown) << c.description;
}
