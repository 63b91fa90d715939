// The Graph window saved as a picture file, for printing's fallback and the web build's print.
#pragma once

#include <string>

// Saves the Graph window as it stands on the screen, frame and title included, under the first
// free graph001.png ... graph999.png in the current directory. Returns the name, or "" with
// *reason saying why nothing was saved.
std::string graph_save_png(std::string* reason);
