// Choosing an audio device by what the user typed: the whole name (case ignored), else the one
// device whose name contains the text. Text that more than one name contains is refused, as
// is text that no name contains: either way the user is shown the names to choose from.
#pragma once

#include <string>
#include <vector>

// The index of the chosen name, or -1 with the reason in *refusal (for "<setting>=<text> is
// refused; ..."). An empty text chooses nothing and is no refusal: the system's default.
int audio_choose_device(const std::string& wanted, const std::vector<std::string>& names,
                        std::string* refusal);

// The name chosen from what the user gave, for a backend's open: "" for the default, else the
// chosen one of `names`; false with "\"<text>\" is refused: ..." in *message.
bool audio_pick_device(const std::string& wanted, const std::vector<std::string>& names, std::string* name,
                       std::string* message);

// The one line that tells of a device that went away mid-run ("output" or "capture").
void audio_report_lost_device(const char* what);

// The name a sink or source of a sound server is listed and chosen by: "<description> (<name>)",
// or the name alone when the description says no more than it. PipeWire describes a device it
// was given no description for as "<name> <media class> sink" (a null sink "probe" is
// "probe Audio/Sink sink", its monitor "Monitor of probe Audio/Sink sink"); that made-up part is
// left out, so they read "probe" and "Monitor of probe (probe.monitor)".
std::string audio_shown_name(const std::string& description, const std::string& name);
