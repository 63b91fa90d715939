/*
 * Matches the user's text against a list of device names and builds the names those lists show.
 * audio_pick_device turns the index or refusal from audio_choose_device into a name or a message,
 * and matching sees the text audio_shown_name composes if a backend lists its devices that way.
 */
#include "host/audio_devices.h"

#include <cctype>
#include <cstdio>

namespace {

std::string lower(std::string s) {
  // tolower is undefined for negative values, which bytes of non-ASCII names can be where char is
  // signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  return list;
}

}  // namespace

int audio_choose_device(const std::string& wanted, const std::vector<std::string>& names,
                        std::string* refusal) {
  if (wanted.empty()) return -1;
  const std::string text = lower(wanted);
  std::vector<std::string> matching;
  int found = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string name = lower(names[i]);
    // A whole-name match wins at once, even after partial ones: "probe" picks "probe" although
    // "Monitor of probe" contains it too.
    if (name == text) return static_cast<int>(i);
    if (name.find(text) == std::string::npos) continue;
    matching.push_back(names[i]);
    found = static_cast<int>(i);
  }
  if (matching.size() == 1) return found;
  if (refusal) {
    if (names.empty()) *refusal = "no audio devices were found";
    else if (matching.empty()) *refusal = "it takes one of " + quoted_list(names) + ", or a part of one";
    else *refusal = "it is part of more than one device's name: " + quoted_list(matching) +
                    "; give more of the name";
  }
  return -1;
}

bool audio_pick_device(const std::string& wanted, const std::vector<std::string>& names, std::string* name,
                       std::string* message) {
  name->clear();
  // The empty text must leave here, because audio_choose_device answers it with -1 as well, which
  // below means a refusal.
  if (wanted.empty()) return true;
  std::string refusal;
  const int index = audio_choose_device(wanted, names, &refusal);
  if (index < 0 && message) *message = "\"" + wanted + "\" is refused: " + refusal;
  if (index >= 0) *name = names[static_cast<size_t>(index)];
  return index >= 0;
}

void audio_report_lost_device(const char* what) {
  std::fprintf(stderr, "Sonoprobe: the audio %s device has gone; carrying on without it\n", what);
}

std::string audio_shown_name(const std::string& description, const std::string& name) {
  std::string shown = description.empty() ? name : description;
  for (const char* kind : {" sink", " source"}) {
    const size_t at = shown.find(" Audio/");
    if (at == std::string::npos) break;
    const size_t end = shown.find(kind, at + 7);
    // Only a one-word class directly before the kind is cut: in "probe Audio/Sink sink" both
    // searches from 12 stop at 16, so 16 characters go from 5 and "probe" remains.
    if (end == std::string::npos || shown.find(' ', at + 7) != end) continue;
    shown.erase(at, end + std::char_traits<char>::length(kind) - at);
  }
  return shown == name ? name : shown + " (" + name + ")";
}
