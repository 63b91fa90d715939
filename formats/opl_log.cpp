/*
 * Parses, writes and plays register logs. Parsing goes line by line, with one ParseState carrying
 * the growing log, the last sample index and whether the end line was seen; the caller's log is
 * replaced only after the whole text has passed. Playback relies on the sample order that parsing
 * enforces: it renders up to each event's sample, applies the write, then renders on to the end
 * sample.
 */
#include "formats/opl_log.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "chip/opl2.h"

namespace {

bool fail(std::string* message, size_t line, const std::string& text) {
  if (message) *message = "line " + std::to_string(line) + ": " + text;
  return false;
}

// The words are views into text, so they hold only as long as its characters do. Counting '\r' as
// a blank lets lines ending in CRLF parse.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    // For the last word find_first_of gives npos; the minimum turns that into the end of the text.
    const size_t end = std::min(text.find_first_of(" \t\r", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

bool parse_decimal(std::string_view word, uint64_t* out) {
  if (word.empty() || word.size() > 19) return false;   // 19 digits always fit in 64 bits
  uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  *out = v;
  return true;
}

// A byte in hex, without 0x. Returns false for a bad number; *too_big for one above ff.
bool parse_hex_byte(std::string_view word, uint8_t* out, bool* too_big) {
  *too_big = false;
  if (word.empty()) return false;
  uint32_t v = 0;
  for (char c : word) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // *too_big is still false here, so "1234g" is reported as a bad number, not as one above ff.
    if (digit < 0) return false;
    // Held at 0x1000 so that a long word cannot wrap: "100000001" would otherwise come out as 1 in
    // 32 bits.
    v = std::min<uint32_t>(v * 16 + uint32_t(digit), 0x1000);
  }
  *too_big = v > 0xFF;
  *out = uint8_t(v);
  return !*too_big;
}

struct ParseState {
  OplLog log;
  uint64_t last_sample = 0;
  bool ended = false;
};

bool parse_sample(std::string_view word, size_t line, ParseState& st, uint64_t* sample, std::string* message) {
  if (!parse_decimal(word, sample)) return fail(message, line, "bad sample index '" + std::string(word) + "'");
  // An equal index passes, since several writes may share one sample.
  if (*sample < st.last_sample) {
    return fail(message, line, "sample " + std::to_string(*sample) + " comes before the previous line's " +
                                   std::to_string(st.last_sample));
  }
  st.last_sample = *sample;
  return true;
}

bool parse_byte(std::string_view word, const char* what, size_t line, uint8_t* out, std::string* message) {
  bool too_big = false;
  if (parse_hex_byte(word, out, &too_big)) return true;
  if (too_big) return fail(message, line, std::string(what) + " " + std::string(word) + " is above ff");
  return fail(message, line, std::string("bad ") + what + " '" + std::string(word) + "' (hex, 0-ff)");
}

bool parse_line(std::string_view text, size_t line, ParseState& st, std::string* message) {
  text = text.substr(0, text.find('#'));
  const std::vector<std::string_view> words = split_words(text);
  if (words.empty()) return true;
  if (st.ended) return fail(message, line, "nothing may follow the end line");
  const bool is_end = words.size() == 2 && words[1] == "end";
  // Tested before the word count: "100 end 5" has three words and would otherwise be reported as a
  // bad register 'end'.
  if (words.size() > 2 && words[1] == "end") return fail(message, line, "nothing may follow 'end' on its line");
  if (!is_end && words.size() != 3) return fail(message, line, "expected '<sample> <register> <value>' or '<sample> end'");
  uint64_t sample = 0;
  // The end line passes the same order check, so end_sample is never below the last event's
  // sample.
  if (!parse_sample(words[0], line, st, &sample, message)) return false;
  if (is_end) {
    st.log.end_sample = sample;
    st.ended = true;
    return true;
  }
  OplLogEvent e{sample, 0, 0};
  if (!parse_byte(words[1], "register", line, &e.reg, message)) return false;
  if (!parse_byte(words[2], "value", line, &e.value, message)) return false;
  st.log.events.push_back(e);
  return true;
}

}  // namespace

bool opl_log_parse(std::string_view text, OplLog* log, std::string* message) {
  ParseState st;
  size_t line = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (!parse_line(text.substr(at, end - at), ++line, st, message)) return false;
    at = end + 1;
  }
  if (!st.ended) return fail(message, std::max<size_t>(line, 1), "the log ends without a '<sample> end' line");
  *log = std::move(st.log);
  return true;
}

std::string opl_log_write_line(uint64_t sample, uint8_t reg, uint8_t value) {
  char text[48];
  std::snprintf(text, sizeof text, "%llu %02x %02x\n", static_cast<unsigned long long>(sample), reg, value);
  return text;
}

std::string opl_log_end_line(uint64_t sample) {
  return std::to_string(sample) + " end\n";
}

namespace {

// Moves done forward to sample, and does nothing when it is already there, so writes at one index
// follow each other directly. A gap of 10000 samples reaches the sink as 4096, 4096 and 1808; the
// buffer is reused for each piece.
void render_until(Opl2Chip& chip, uint64_t& done, uint64_t sample, OplLogSink sink, void* context) {
  std::array<int16_t, 4096> piece;
  while (done < sample) {
    const size_t n = size_t(std::min<uint64_t>(sample - done, piece.size()));
    opl2_render(chip, piece.data(), n);
    sink(piece.data(), n, context);
    done += n;
  }
}

}  // namespace

void opl_log_render(const OplLog& log, OplLogSink sink, void* context) {
  Opl2Chip chip;
  opl2_reset(chip);
  uint64_t done = 0;
  for (const OplLogEvent& e : log.events) {
    render_until(chip, done, e.sample, sink, context);
    opl2_write(chip, e.reg, e.value);
  }
  render_until(chip, done, log.end_sample, sink, context);
}
