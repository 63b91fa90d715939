// Burst mode: the tone switched on and off in turn with the burst on and off times until a key
// is pressed; the key stays in the keyboard buffer for the event loop.
#pragma once

struct View;

void burst_go(View* view = nullptr);
