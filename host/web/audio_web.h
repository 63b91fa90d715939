// The page's sound (the web build): the FM chip's register writes, each with the sample it takes
// effect at, go to an AudioWorklet that renders its own copy of the chip (host/web/worklet.js,
// host/web/chip_worklet.cpp), so the tone does not depend on the page's main thread. The line
// input is the browser's input, through a capture worklet into the mixer's capture ring.
#pragma once

#include "host/audio.h"

extern const AudioBackend audio_web;
