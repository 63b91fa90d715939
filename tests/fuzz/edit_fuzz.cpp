// Any keys given to the text editor, from any starting text and cursor: the editor ends at the
// Enter that follows them, its text stays terminated within the 59 characters a field holds,
// and nothing is read or written outside the field. Each input byte is one key: a printable
// character, or one of the editing and other named keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_desk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzz_desk::start(64 * 1024, false);
  // The field as the toolkit has it: 60 bytes, the text, garbage after the terminator.
  char text[xv_text_size];
  std::memset(text, 'x', sizeof text);
  const size_t start_length = data[0] % xv_text_size;
  std::memset(text, 'a', start_length);
  text[start_length < xv_text_size - 1 ? start_length : xv_text_size - 1] = '\0';
  const int cursor = static_cast<int>(data[1] % 64) - 2;
  const int width = 1 + data[2] % 30;
  std::vector<ScriptCommand> commands;
  static const char* extended[] = {"Home", "Left", "Right", "End", "Ins", "Del", "Up", "Down",
                                   "Backspace", "Ctrl-R", "Tab", "Esc", "F1", "Ctrl-A"};
  for (size_t i = 3; i < size; ++i) {
    ScriptCommand c{};
    c.kind = ScriptCommand::key;
    const char b = static_cast<char>(data[i]);
    const bool printable = data[i] >= 0x20 && data[i] < 0x7F;
    c.names.push_back(printable ? std::string(1, b) : std::string(extended[data[i] % 14]));
    commands.push_back(c);
  }
  ScriptCommand enter{};
  enter.kind = ScriptCommand::key;
  enter.names.push_back("Enter");
  commands.push_back(enter);
  script_start(std::move(commands));
  session_poll_setup(false);
  try {
    xv_edit_text(text, 100, 100, cursor, width);
  } catch (const fuzz_desk::Ended&) {
    std::abort();   // the keys ran out before the Enter ended the editor
  }
  if (strnlen(text, xv_text_size) > xv_text_size - 1) std::abort();
  return 0;
}
