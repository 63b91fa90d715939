// The Graph window: the curves of the sweep buffer as level against frequency, with grid, axes
// and frequency labels; the pointer cursor that replays and labels a frequency; the title.
#pragma once

#include <array>
#include <cstdint>

struct View;

constexpr int graph_title_size = 12;   // 11 characters and the terminator
constexpr int graph_mark_pixels = 5;   // the cursor's mark: (x, y) up to (x, y - 4)

struct GraphState {
  char graph_title[graph_title_size] = "Graph";   // the Graph window's title text
  int16_t grid_on = 1;        // draw the grid
  int16_t cursor_mode = 1;    // pointer cursor mode (button "C")
  int16_t mark_x = 0;         // where the last cursor mark was drawn
  int16_t mark_y = 0;
  int16_t mark_shown = 0;     // 1 while that mark is on the graph; draw_graph forgets it
  std::array<uint8_t, graph_mark_pixels> mark_under{};   // what the mark covers, (x, y) up
};

extern GraphState graph;

void draw_graph(View* view = nullptr);
void toggle_grid(View* view = nullptr);
void toggle_cursor_mode(View* view = nullptr);
void graph_on_event(View* view);
void set_graph_title(View* field);
// graph_title = text, cut to the 11 characters it holds. Every writer of the title uses it.
void graph_title_copy(const char* text);
void graph_reset();                       // start values (tests)
