// The printed page, drawn with cairo into a PDF file. Section index: the facts of the header;
// the plot's geometry; the axes; the curves and the legend; the page.
//
// The frequency axis is linear, as the Graph window's: point p of the buffer stands for the
// F-number start + p (start - p on a falling range), and the frequency is the one the program
// shows for it. The level axis runs from a silent input (128) to the converter's full scale
// (255) in the reading's steps, each labelled line also in dB of full scale.
#include "analysis/print_page.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "generator/generator.h"
#include "analysis/graph.h"
#include "formats/level_scale.h"
#include "runtime/session.h"
#include "runtime/settings.h"
#include "runtime/version.h"

namespace {

// ---- The facts of the header ---------------------------------------------------------------

std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b, c, d);
  return text;
}

std::string now_text() {
  char text[40];
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string settings_line() {
  const SweepState& s = sweep;
  return now_text() +
         format("    range %.1f Hz to %.1f Hz (F-numbers %.0f to %.0f)", gen_exact_hz(s.sweep_start_fnum, gen.mult_factor),
                gen_exact_hz(s.sweep_stop_fnum, gen.mult_factor), s.sweep_start_fnum, s.sweep_stop_fnum) +
         format("    multiplier x%g    step time %.0f ms", gen.mult_factor, s.step_delay_ms) +
         (corr.corr_on ? "    correction on (Cor)" : "    correction off (Nor)");
}

// ---- The plot's geometry -------------------------------------------------------------------

constexpr double margin_pt = 42.52;                 // 15 mm all round
constexpr double header_pt = 64;                    // title and two lines of settings
constexpr double left_labels_pt = 84, bottom_labels_pt = 34;
constexpr double font_pt = 9;
constexpr int level_first = level_silent, level_last = 255, level_step = 16;

struct Plot {
  double left, top, right, bottom;   // the plot area on the page
  double lo_hz, hi_hz;               // the frequency axis' ends
  double x_of(double hz) const { return left + (hz - lo_hz) / (hi_hz - lo_hz) * (right - left); }
  double y_of(double level) const {
    return bottom - (level - level_first) / double(level_last - level_first) * (bottom - top);
  }
};

double point_hz(int p) {
  const int step = sweep.sweep_start_fnum > sweep.sweep_stop_fnum ? -1 : 1;
  return gen_exact_hz(sweep.sweep_start_fnum + step * p, gen.mult_factor);
}

// The frequency axis spans the points drawn (1 .. point_count - 1, as on the screen), or the
// marked range when there are fewer than two, on whole steps of its grid.
Plot plot_for(PageSize size, double* hz_step) {
  Plot p{margin_pt + left_labels_pt, margin_pt + header_pt, size.width_pt - margin_pt,
         size.height_pt - margin_pt - bottom_labels_pt, 0, 0};
  const bool drawn = sweep.point_count > 2;
  double a = drawn ? point_hz(1) : gen_exact_hz(sweep.sweep_start_fnum, gen.mult_factor);
  double b = drawn ? point_hz(sweep.point_count - 1) : gen_exact_hz(sweep.sweep_stop_fnum, gen.mult_factor);
  if (a > b) std::swap(a, b);
  if (b - a < 1) b = a + 1;
  *hz_step = linear_axis_step(b - a, 10);
  p.lo_hz = std::floor(a / *hz_step) * *hz_step;
  p.hi_hz = std::ceil(b / *hz_step) * *hz_step;
  return p;
}

// ---- The axes ------------------------------------------------------------------------------

void show_text(cairo_t* cr, double x, double y, const std::string& text, double align) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, x - align * e.x_advance, y);
  cairo_show_text(cr, text.c_str());
}

void grid_line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_set_source_rgb(cr, 0.78, 0.78, 0.78);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

void draw_frequency_axis(cairo_t* cr, const Plot& p, double step) {
  for (double hz = p.lo_hz; hz <= p.hi_hz + step * 1e-6; hz += step) {
    const double x = p.x_of(hz);
    if (graph.grid_on) grid_line(cr, x, p.top, x, p.bottom);
    cairo_set_source_rgb(cr, 0, 0, 0);
    show_text(cr, x, p.bottom + font_pt * 1.4, format(step < 1 ? "%.1f" : "%.0f", hz), 0.5);
  }
  show_text(cr, (p.left + p.right) / 2, p.bottom + font_pt * 2.9, "frequency (Hz)", 0.5);
}

// Each labelled level in steps beside the axis, and in dB of full scale to their left.
void draw_level_axis(cairo_t* cr, const Plot& p) {
  std::vector<int> levels;
  for (int v = level_first; v < level_last; v += level_step) levels.push_back(v);
  levels.push_back(level_last);
  for (int v : levels) {
    const double y = p.y_of(v);
    if (graph.grid_on) grid_line(cr, p.left, y, p.right, y);
    cairo_set_source_rgb(cr, 0, 0, 0);
    show_text(cr, p.left - font_pt * 0.5, y + font_pt * 0.35, std::to_string(v), 1.0);
    const std::string db = v == level_silent ? "silent" : format("%.1f dB", level_db(v));
    show_text(cr, p.left - font_pt * 3.2, y + font_pt * 0.35, db, 1.0);
  }
  cairo_save(cr);
  cairo_translate(cr, p.left - left_labels_pt + font_pt * 0.8, (p.top + p.bottom) / 2);
  cairo_rotate(cr, -M_PI / 2);
  show_text(cr, 0, 0, "level (steps of the reading; dB of full scale)", 0.5);
  cairo_restore(cr);
}

// ---- The curves and the legend -------------------------------------------------------------

// The curves the Graph window draws: curve 0, then the multigraph curves after it.
int curve_count() {
  return sweep.curve_index > 1 ? (sweep.curve_index < gen_sweep_curves ? sweep.curve_index : gen_sweep_curves) : 1;
}

void set_curve_colour(cairo_t* cr, int c) {
  const double* rgb = print_curve_rgb[c % std::size(print_curve_rgb)];
  cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
}

void draw_curve(cairo_t* cr, const Plot& p, int c) {
  if (sweep.point_count < 3) return;
  cairo_save(cr);
  cairo_rectangle(cr, p.left, p.top, p.right - p.left, p.bottom - p.top);
  cairo_clip(cr);
  set_curve_colour(cr, c);
  cairo_set_line_width(cr, 1.2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int i = 1; i < sweep.point_count; ++i) {
    const double x = p.x_of(point_hz(i)), y = p.y_of(sweep.sweep_buffer[static_cast<size_t>(i * gen_sweep_curves + c)]);
    if (i == 1) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void draw_legend(cairo_t* cr, const Plot& p, int curves) {
  const double line = font_pt * 1.5, w = font_pt * 9, h = line * curves + font_pt * 0.6;
  const double x = p.right - w - font_pt, y = p.top + font_pt;
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_set_line_width(cr, 0.6);
  cairo_stroke(cr);
  for (int c = 0; c < curves; ++c) {
    const double row = y + font_pt * 0.3 + line * (c + 0.5);
    set_curve_colour(cr, c);
    cairo_rectangle(cr, x + font_pt * 0.6, row - font_pt * 0.35, font_pt * 2, font_pt * 0.7);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    show_text(cr, x + font_pt * 3.2, row + font_pt * 0.35, "curve " + std::to_string(c), 0.0);
  }
}

// ---- The page ------------------------------------------------------------------------------

void draw_header(cairo_t* cr, PageSize size) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 16);
  show_text(cr, margin_pt, margin_pt + 14, graph.graph_title, 0.0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font_pt);
  show_text(cr, size.width_pt - margin_pt, margin_pt + 14, sonoprobe_title(), 1.0);
  show_text(cr, margin_pt, margin_pt + 31, settings_line(), 0.0);
  show_text(cr, margin_pt, margin_pt + 44, "device under test: " + print_page_device(), 0.0);
}

void draw_page(cairo_t* cr, PageSize size) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  draw_header(cr, size);
  double hz_step = 1;
  const Plot p = plot_for(size, &hz_step);
  cairo_set_line_width(cr, 0.5);
  draw_frequency_axis(cr, p, hz_step);
  draw_level_axis(cr, p);
  const int curves = curve_count();
  for (int c = 0; c < curves; ++c) draw_curve(cr, p, c);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, p.left, p.top, p.right - p.left, p.bottom - p.top);
  cairo_stroke(cr);
  draw_legend(cr, p, curves);
}

}  // namespace

std::string print_page_device() {
  switch (settings.card) {
    case CardMode::host: {
      const std::string device = session_capture_device();
      return "host card: " + (device.empty() ? std::string("no capture device") : device);
    }
    case CardMode::none: return "none (no card)";
    case CardMode::bench: break;
  }
  return settings.dut.empty() ? "the bench's default loudspeaker" : settings.dut;
}

bool print_page_write(const std::string& path, PageSize size) {
  cairo_surface_t* page = cairo_pdf_surface_create(path.c_str(), size.width_pt, size.height_pt);
  cairo_pdf_surface_set_metadata(page, CAIRO_PDF_METADATA_TITLE, graph.graph_title);
  cairo_pdf_surface_set_metadata(page, CAIRO_PDF_METADATA_CREATOR, sonoprobe_title());
  cairo_t* cr = cairo_create(page);
  draw_page(cr, size);
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(page);
  ok = ok && cairo_surface_status(page) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(page);
  // The font caches cairo and fontconfig filled for the page are handed back: a page is printed
  // now and then, and the caches would otherwise stay for the process's life (and show as
  // leaks to a leak checker). No cairo object is alive here.
  cairo_debug_reset_static_data();
  FcFini();
  return ok;
}
