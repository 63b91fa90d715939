/*
 * Checks how settings_parse turns SONOPROBE_ environment variables and command line arguments into
 * the global settings. A test sets variables through the fixture, calls parse, and reads the
 * result, settings and message_ before the next parse replaces them. A result of -1 means that the
 * program goes on, 0 that message_ holds a text asked for, and 2 that something was refused, with
 * the reason in message_. The fixture hides the caller's own variables during a test, since a
 * stray one would change the defaults or be refused.
 */
#include <gtest/gtest.h>

#include "tests/support/test_paths.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dos/memory.h"
#include "runtime/settings.h"
#include "runtime/version.h"

// The process's environment as a null-terminated array of NAME=value strings; POSIX leaves its
// declaration to the program.
extern char** environ;

namespace {
// Takes every SONOPROBE_ variable out of the environment for the test and puts them back after.
class SettingsEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only collects here and unsets in a second loop: unsetenv shifts the entries of this array,
    // so removing during the walk could skip some. The 10 is the length of the prefix.
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "SONOPROBE_", 10) == 0) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        // Splits at the first equals sign, so a value that contains one stays whole: NAME=a=b is
        // saved as NAME and a=b.
        saved_.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
      }
    for (auto& [name, value] : saved_) ::unsetenv(name.c_str());
  }
  // The test's variables go first and the saved ones come back after; in the other order, a name
  // in both lists would end up unset. A name listed twice does no harm, as unsetting an absent
  // variable succeeds.
  void TearDown() override {
    for (const char* name : set_) ::unsetenv(name);
    for (auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    settings = Settings{};
  }
  void set(const char* name, const char* value) {
    ::setenv(name, value, 1);
    // Keeps the pointer, not a copy, so the name must live until TearDown. The string literals
    // used here do, even those reached through a local table.
    set_.push_back(name);
  }
  // Puts the program name in front, as main's argv has it, so the arguments given here start at
  // index 1. The casts only fit the char* signature: the strings are literals and must not be
  // written to.
  int parse(std::vector<const char*> args = {}) {
    std::vector<char*> argv{const_cast<char*>("sonoprobe")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    // Cleared so that a text from an earlier parse cannot satisfy a check on this one.
    message_.clear();
    return settings_parse(static_cast<int>(argv.size()), argv.data(), &message_);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<const char*> set_;
  std::string message_;
};

TEST_F(SettingsEnv, DefaultsWithoutADisplayAreHeadlessAndVirtual) {
  ASSERT_EQ(parse(), -1) << message_;
  EXPECT_EQ(settings.display, DisplayMode::headless);
  EXPECT_TRUE(settings.virtual_clock);
  EXPECT_TRUE(settings.mouse);
  EXPECT_EQ(settings.memory_bytes, mem_default_budget);
  EXPECT_EQ(settings.card, CardMode::bench);
  EXPECT_TRUE(settings.script.empty());
}

// The clock's default follows the display: real with a window, virtual when headless. The second
// parse still sees the window, so the explicit clock setting must win over that default.
TEST_F(SettingsEnv, AWindowRunsOnTheRealClockUnlessTold) {
  set("SONOPROBE_DISPLAY", "window");
  ASSERT_EQ(parse(), -1);
  EXPECT_EQ(settings.display, DisplayMode::window);
  EXPECT_FALSE(settings.virtual_clock);
  set("SONOPROBE_CLOCK", "virtual");
  ASSERT_EQ(parse(), -1);
  EXPECT_TRUE(settings.virtual_clock);
}

// The clock, mouse and card values differ from the defaults, so a variable that was ignored would
// show. The device under SONOPROBE_DUT is kept as the text given, not split at its colon.
TEST_F(SettingsEnv, GoodValuesAreTaken) {
  set("SONOPROBE_CLOCK", "real");
  set("SONOPROBE_MOUSE", "off");
  set("SONOPROBE_CARD", "none");
  set("SONOPROBE_WAV", "out.wav");
  set("SONOPROBE_OPL_LOG", "opl.log");
  set("SONOPROBE_DUT", "lowpass:1000");
  set("SONOPROBE_AUDIO_OUT", "Speakers");
  set("SONOPROBE_AUDIO_IN", "");
  ASSERT_EQ(parse(), -1) << message_;
  EXPECT_FALSE(settings.virtual_clock);
  EXPECT_FALSE(settings.mouse);
  EXPECT_EQ(settings.card, CardMode::none);
  EXPECT_EQ(settings.wav, "out.wav");
  EXPECT_EQ(settings.opl_log, "opl.log");
  EXPECT_EQ(settings.dut, "lowpass:1000");
  EXPECT_EQ(settings.audio_out, "Speakers");
  EXPECT_EQ(settings.audio_in, "");
}

TEST_F(SettingsEnv, InputGains) {
  struct Case { const char* value; double db; };
  // Both limits, -40 and 40, are accepted, and so are a leading plus sign and an exponent: 4e1 is
  // 40.
  const Case cases[] = {{"0", 0}, {"10.1", 10.1}, {"-6", -6}, {"+3.5", 3.5}, {"40", 40}, {"-40", -40}, {"4e1", 40}};
  for (const Case& c : cases) {
    set("SONOPROBE_INPUT_GAIN", c.value);
    ASSERT_EQ(parse(), -1) << c.value << ": " << message_;
    EXPECT_TRUE(settings.input_gain_given) << c.value;
    EXPECT_DOUBLE_EQ(settings.input_gain_db, c.db) << c.value;
  }
  ::unsetenv("SONOPROBE_INPUT_GAIN");
  // With the variable gone the flag must drop again. It is what tells a gain of 0 that was given
  // from no gain at all.
  ASSERT_EQ(parse(), -1);
  EXPECT_FALSE(settings.input_gain_given);
}

TEST_F(SettingsEnv, MemorySizes) {
  struct Case { const char* value; uint32_t bytes; };
  // K and M count in powers of 1024 and k works like K: 640k is 640 * 1024 = 655360. The smallest
  // size is 32768 and the largest 1024M, which is 2 to the 30th; 40000 shows that a size need not
  // be a whole number of K.
  const Case cases[] = {{"32768", 32768},   {"32K", 32768},        {"640k", 655360}, {"1M", 1048576},
                        {"1024M", 1u << 30}, {"1073741824", 1u << 30}, {"40000", 40000}};
  for (const Case& c : cases) {
    set("SONOPROBE_MEMORY", c.value);
    ASSERT_EQ(parse(), -1) << c.value << ": " << message_;
    EXPECT_EQ(settings.memory_bytes, c.bytes) << c.value;
  }
}

TEST_F(SettingsEnv, BadValuesAreRefusedNamingTheVariableAndWhatItTakes) {
  struct Case { const char* name; const char* value; const char* takes; };
  // The values sit just outside the limits (32767, 1025M, 40.5) or break the form (12KB, 6dB, a
  // leading space). The long row of nines does not fit in 64 bits and must not wrap into range.
  // 1e400 is too large for a double, and nan compares false with both limits, so a plain
  // less-or-greater test would let it pass.
  const Case cases[] = {
      {"SONOPROBE_DISPLAY", "x11", "window or headless"},
      {"SONOPROBE_DISPLAY", "", "window or headless"},
      {"SONOPROBE_CLOCK", "fast", "real or virtual"},
      {"SONOPROBE_CLOCK", "Virtual", "real or virtual"},
      {"SONOPROBE_MOUSE", "yes", "on or off"},
      {"SONOPROBE_CARD", "sb16", "bench, host or none"},
      {"SONOPROBE_MEMORY", "0", "32K"},
      {"SONOPROBE_MEMORY", "-5", "32K"},
      {"SONOPROBE_MEMORY", "32767", "32K"},
      {"SONOPROBE_MEMORY", "16K", "32K"},
      {"SONOPROBE_MEMORY", "2G", "32K"},
      {"SONOPROBE_MEMORY", "1025M", "32K"},
      {"SONOPROBE_MEMORY", "99999999999999999999999", "32K"},
      {"SONOPROBE_MEMORY", "12KB", "32K"},
      {"SONOPROBE_MEMORY", " 64K", "32K"},
      {"SONOPROBE_MEMORY", "", "32K"},
      {"SONOPROBE_SCRIPT", "/nonexistent/script.txt", "readable script file"},
      {"SONOPROBE_SCRIPT", "", "readable script file"},
      {"SONOPROBE_WAV", "", "file to write"},
      {"SONOPROBE_OPL_LOG", "", "file to write"},
      {"SONOPROBE_INPUT_GAIN", "40.5", "-40 to 40"},
      {"SONOPROBE_INPUT_GAIN", "-41", "-40 to 40"},
      {"SONOPROBE_INPUT_GAIN", "6dB", "-40 to 40"},
      {"SONOPROBE_INPUT_GAIN", "nan", "-40 to 40"},
      {"SONOPROBE_INPUT_GAIN", "inf", "-40 to 40"},
      {"SONOPROBE_INPUT_GAIN", " 6", "-40 to 40"},
      {"SONOPROBE_INPUT_GAIN", "", "-40 to 40"},
      {"SONOPROBE_INPUT_GAIN", "1e400", "-40 to 40"},
  };
  // Each variable is unset before the next case; otherwise a refusal could come from the one
  // before. EXPECT rather than ASSERT lets the remaining cases run after a failure.
  for (const Case& c : cases) {
    set(c.name, c.value);
    EXPECT_EQ(parse(), 2) << c.name << "=" << c.value;
    EXPECT_NE(message_.find(std::string(c.name) + "=" + c.value), std::string::npos) << message_;
    EXPECT_NE(message_.find(c.takes), std::string::npos) << message_;
    ::unsetenv(c.name);
  }
}

TEST_F(SettingsEnv, UnknownVariableIsRefusedWithTheListOfSettings) {
  set("SONOPROBE_DISPLY", "window");
  EXPECT_EQ(parse(), 2);
  EXPECT_NE(message_.find("SONOPROBE_DISPLY is not a setting"), std::string::npos) << message_;
  // The misspelt name does not contain this one, so a match can only come from the list of
  // settings.
  EXPECT_NE(message_.find("SONOPROBE_DISPLAY"), std::string::npos);
}

TEST_F(SettingsEnv, ReadableScriptIsTaken) {
  std::string path = test_temp_path("settings-script.txt");
  // The file has to exist before parse, which refuses a script it cannot read; settings keeps the
  // path, not the text.
  std::ofstream(path) << "quit\n";
  set("SONOPROBE_SCRIPT", path.c_str());
  EXPECT_EQ(parse(), -1) << message_;
  EXPECT_EQ(settings.script, path);
  std::filesystem::remove(path);
}

TEST_F(SettingsEnv, ArgumentsHelpVersionAndRefusal) {
  EXPECT_EQ(parse({"--version"}), 0);
  EXPECT_EQ(message_, std::string("Sonoprobe ") + sonoprobe_version() + "\n");
  EXPECT_EQ(parse({"--help"}), 0);
  for (const char* name : {"SONOPROBE_DISPLAY", "SONOPROBE_CLOCK", "SONOPROBE_MOUSE", "SONOPROBE_MEMORY",
                           "SONOPROBE_SCRIPT", "SONOPROBE_WAV", "SONOPROBE_OPL_LOG", "SONOPROBE_CARD",
                           "SONOPROBE_DUT", "SONOPROBE_AUDIO_OUT", "SONOPROBE_AUDIO_IN"})
    EXPECT_NE(message_.find(name), std::string::npos) << name;
  // There is no short form of --help, and a bare file name is refused like an unknown option. The
  // message must repeat the argument.
  for (const char* arg : {"-h", "--verbose", "curve.gen"}) {
    EXPECT_EQ(parse({arg}), 2) << arg;
    EXPECT_NE(message_.find(arg), std::string::npos) << message_;
  }
}

TEST_F(SettingsEnv, HelpComesEvenWithARefusedVariable) {
  set("SONOPROBE_CLOCK", "fast");
  // The same clock value without an argument gives 2, so this 0 shows that the request for help
  // takes precedence.
  EXPECT_EQ(parse({"--help"}), 0);
}

TEST_F(SettingsEnv, EachParseStartsFromTheDefaults) {
  set("SONOPROBE_MOUSE", "off");
  ASSERT_EQ(parse(), -1);
  ::unsetenv("SONOPROBE_MOUSE");
  // settings still holds mouse off from the first parse. A parse that wrote only the variables it
  // found would leave it off.
  ASSERT_EQ(parse(), -1);
  EXPECT_TRUE(settings.mouse);
}
}  // namespace
