// Printing the Graph window in the web build: a page has no print queue, so the picture (the
// window as it stands on the screen, frame and title included) is saved as the next free
// graph001.png ... graph999.png and offered to the user as a download. The message window says
// which name it got.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/generator.h"
#include "app/graph.h"
#include "app/print.h"
#include "bgi/graphics.h"
#include "pointer/pointer.h"
#include "xview/xview.h"

EM_JS(void, web_offer_download, (const char* name), { Module.sonoprobe.download(UTF8ToString(name)); });

namespace {

constexpr int saved_name_first = 1, saved_name_last = 999;

void say(const std::string& text) {
  xv_open(panel.message_window);
  xv_print(panel.message_pane, text.c_str());
}

// The first free name is taken with O_EXCL (never an existing file), then the picture replaces
// that empty file; a picture that could not be written whole is removed.
std::string save_picture(std::string* reason) {
  const View* w = panel.graph_window;
  auto within = [](int v, int last) { return v < 0 ? 0 : v > last ? last : v; };
  const int left = within(w->x, gfx_width - 1), top = within(w->y, gfx_height - 1);
  const int right = within(w->x + w->width, gfx_width - 1), bottom = within(w->y + w->height, gfx_height - 1);
  for (int n = saved_name_first; n <= saved_name_last; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "graph%03d.png", n);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    close(fd);
    std::string message;
    if (gfx_write_png_rect(name, left, top, right, bottom, &message)) return name;
    std::remove(name);
    *reason = message;
    return "";
  }
  *reason = errno == EEXIST ? "NO FREE NAME graph001-999" : std::strerror(errno);
  return "";
}

}  // namespace

void print_graph(View*) {
  xv_set_title(panel.graph_window, graph.graph_title);   // to the front, drawn whole
  if (!xv_ok) return;   // no memory to open it: the toolkit has beeped, there is nothing to print
  ptr_hide();
  std::string reason;
  const std::string saved = save_picture(&reason);
  if (saved.empty()) {
    say("GRAPH NOT SAVED:\r\n" + reason + "\r\n");
    return;
  }
  web_offer_download(saved.c_str());
  say("GRAPH SAVED AS\r\n" + saved + "\r\n");
}
