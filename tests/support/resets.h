// The resets that put the modules back at their start, in one place for the test fixtures and
// the benchmarks (no test framework here): the session's (the machine, the runtime, the
// toolkit and the pointer) and, on top, the program's.
#pragma once

#include "analysis/graph.h"
#include "analysis/measure.h"
#include "analysis/picture.h"
#include "analysis/sweep.h"
#include "analysis/sweep_file.h"
#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "dos/keyboard.h"
#include "dos/memory.h"
#include "dos/mouse.h"
#include "drivers/dsp.h"
#include "drivers/fm.h"
#include "generator/generator.h"
#include "generator/readout.h"
#include "machine/clock.h"
#include "machine/line_out.h"
#include "machine/ports.h"
#include "machine/speaker.h"
#include "pointer/pointer.h"
#include "runtime/script.h"
#include "runtime/session.h"
#include "runtime/settings.h"
#include "xview/xview.h"

namespace session_test {

inline void reset_session() {
  clock_init(true);
  session_poll_reset();
  kbd_reset();
  mouse_reset_state();
  speaker_reset();
  port_reset();
  script_reset();
  settings = Settings{};
  mem_init(mem_default_budget);
  gfx_reset();
  xv_reset();
  ptr_reset();
}

}  // namespace session_test

namespace program_test {

// The session's start, then the program's own modules at theirs: the generator's records and
// its readout, the measurement, the sweep run, the Graph window's state (its title among it),
// the picture export, the sweep files' list, the DSP access, the FM driver's shadow and the
// line output. A module left out here carries one test's state into the next one that runs in
// the same process.
inline void reset_program() {
  session_test::reset_session();
  line_reset();
  gen_reset();
  readout_reset();
  measure_reset();
  sweep_run_reset();
  graph_reset();
  picture_reset();
  sweep_file_reset();
  dsp_access_reset();
  fm_shadow_reset();
}

}  // namespace program_test
