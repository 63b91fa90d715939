#include "app/startup.h"
#include "host/web/audio_web.h"
#include "host/web/host_web.h"
#include "runtime/session.h"

// The web build's program: the page's window and sound.
int main(int argc, char** argv) {
  host_web_keep_clock();
  session_set_backends(&host_web, {&audio_web});
  return sonoprobe_main(argc, argv);
}
