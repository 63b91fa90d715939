#include "analysis/graph_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "generator/generator.h"
#include "generator/panel.h"
#include "bgi/graphics.h"
#include "bgi/surface.h"
#include "xview/xview.h"

namespace {

constexpr int saved_name_first = 1, saved_name_last = 999;

struct Rect {
  int left, top, right, bottom;
};

// The Graph window's rectangle on the screen, corners included.
Rect graph_rect() {
  const View* w = panel.graph_window;
  auto within = [](int v, int last) { return v < 0 ? 0 : v > last ? last : v; };
  return {within(w->x, gfx_width - 1), within(w->y, gfx_height - 1),
          within(w->x + w->width, gfx_width - 1), within(w->y + w->height, gfx_height - 1)};
}

}  // namespace

// The picture is written whole under a temporary name first. A free name is then taken with
// O_EXCL, so that an existing file is never replaced, and the picture is renamed over that empty
// file: no half-written picture ever stands under a graphNNN.png name. (A rename rather than a
// hard link, which the browser's file systems do not have.)
std::string graph_save_png(std::string* reason) {
  const Rect r = graph_rect();
  const std::string temp = "graph-" + std::to_string(getpid()) + ".part";
  std::string message;
  if (!gfx_write_png_rect(temp.c_str(), r.left, r.top, r.right, r.bottom, &message)) {
    *reason = message.empty() ? std::strerror(errno ? errno : EIO) : message;
    std::remove(temp.c_str());
    return "";
  }
  for (int n = saved_name_first; n <= saved_name_last; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "graph%03d.png", n);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    close(fd);
    if (std::rename(temp.c_str(), name) == 0) return name;
    std::remove(name);
    break;
  }
  *reason = errno == EEXIST ? "NO FREE NAME graph001-999" : std::strerror(errno);
  std::remove(temp.c_str());
  return "";
}
