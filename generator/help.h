// The help window: the keyboard commands listed in the help pane, printed the first time.
#pragma once

void show_help();
