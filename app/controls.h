// The control panel built: every window and control of the user interface, created once at
// start-up in one pass, each window followed by its controls and the main window last, each
// control with the handler it calls (the generator's and the analysis's).
#pragma once

void build_panel();
