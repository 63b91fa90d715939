// The page's host (the web build): the surface on the page's canvas, the page's keys and
// pointer as PC keys and mouse driver states. The JavaScript side is host/web/sonoprobe.js.
#pragma once

#include "host/host.h"

extern const HostBackend host_web;

// Hands the clock the page's time and a sleep that gives the browser its turns; before the
// clock starts, whichever host shows the program (a headless run in the page sleeps so too).
void host_web_keep_clock();
