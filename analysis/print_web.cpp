// Printing the Graph window in the web build: a page has no print queue, so the picture (the
// window as it stands on the screen, frame and title included) is saved as the next free
// graph001.png ... graph999.png and offered to the user as a download. The message window says
// which name it got.
#include <emscripten.h>

#include <string>

#include "generator/generator.h"
#include "analysis/graph.h"
#include "analysis/graph_save.h"
#include "generator/panel.h"
#include "analysis/print.h"
#include "pointer/pointer.h"
#include "xview/xview.h"

EM_JS(void, web_offer_download, (const char* name), { Module.sonoprobe.download(UTF8ToString(name)); });

namespace {

void say(const std::string& text) {
  xv_set_title(panel.message_window, print_message_title);
  xv_open(panel.message_window);
  xv_print(panel.message_pane, text.c_str());
}

}  // namespace

void print_graph(View*) {
  xv_set_title(panel.graph_window, graph.graph_title);   // to the front, drawn whole
  if (!xv_ok) return;   // no memory to open it: the toolkit has beeped, there is nothing to print
  ptr_hide();
  std::string reason;
  const std::string saved = graph_save_png(&reason);
  if (saved.empty()) {
    say("GRAPH NOT SAVED:\r\n" + reason + "\r\n");
    return;
  }
  web_offer_download(saved.c_str());
  say("GRAPH SAVED AS\r\n" + saved + "\r\n");
}
