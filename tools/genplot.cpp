// genplot: the curves of one or more sweep data files (*.gen) overlaid on a logarithmic frequency
// axis and a dB axis, as a PNG or SVG picture drawn with cairo.
//   genplot FILE.gen... -o OUT.png|OUT.svg [--title TEXT] [--size WxH] [--db-range MIN:MAX] [--lin]
// The frequency of a point is what the chip plays (see gen2csv); levels are dB of full scale.
// Exit status 0 when written; 2 for a usage error or a refused file (nothing is written); 1 when
// the picture cannot be written.
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/log_axis.h"
#include "tools/common/sweep_table.h"
#include "tools/common/tool_output.h"

namespace {

constexpr const char* usage =
    "usage: genplot FILE.gen... -o OUT.png|OUT.svg [--title TEXT] [--size WxH] [--db-range MIN:MAX] [--lin]\n"
    "  --title     a title above the plot\n"
    "  --size      picture size in pixels, 320x200 to 4000x4000; default 900x540\n"
    "  --db-range  the level axis in dB of full scale, -200 to 20; default: the curves' levels\n"
    "              in whole 6 dB steps\n"
    "  --lin       a linear frequency axis (default logarithmic)\n"
    "  --          every argument after it is a file name, one that starts with - too\n"
    "  The legend names each curve: file and curve number, as the Graph window counts them.\n";

constexpr int size_min_w = 320, size_min_h = 200, size_max = 4000;   // 4000 x 4000 is 64 MB of pixels
constexpr double db_lowest = -200.0, db_highest = 20.0;

struct Options {
  std::vector<const char*> inputs;
  const char* output = nullptr;
  std::string title;
  int width = 900, height = 540;
  double db_min = 0.0, db_max = 0.0;
  bool db_given = false;   // --db-range; otherwise the range is fitted to the curves
  bool lin = false;        // a linear frequency axis
  bool svg = false;
};

struct Series {
  std::string label;
  std::vector<double> hz, db;
};

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

bool parse_size(const char* text, Options* o) {
  char tail = 0;
  if (std::sscanf(text, "%dx%d%c", &o->width, &o->height, &tail) != 2) return false;
  return o->width >= size_min_w && o->height >= size_min_h && o->width <= size_max &&
         o->height <= size_max;
}

// The grid steps by a tenth of the range or so and labels each line with %g: a range narrower
// than a tenth of a dB (less than the 0.07 dB between the two highest levels) has no grid worth
// drawing, and a far narrower one steps below the rounding of its own values and never ends.
constexpr double db_range_min_width = 0.1;

bool parse_db_range(const char* text, Options* o) {
  char tail = 0;
  if (std::sscanf(text, "%lf:%lf%c", &o->db_min, &o->db_max, &tail) != 2) return false;
  // A range typed as exactly 0.1 wide may come out a little less in binary.
  return o->db_min >= db_lowest && o->db_max <= db_highest && o->db_max - o->db_min >= db_range_min_width * (1 - 1e-9);
}

// Returns "" or what is wrong with the command line.
// After "--" every argument is a file name, "-x.gen" too.
std::string parse_options(int argc, char** argv, Options* o) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (options_end) {
      o->inputs.push_back(argv[i]);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "-o" || a == "--title" || a == "--size" || a == "--db-range") {
      if (!value) return a + " needs a value";
      ++i;
      if (a == "-o") o->output = value;
      else if (a == "--title") o->title = value;
      else if (a == "--size" && !parse_size(value, o)) return std::string("--size ") + value + " is not WxH within 320x200 to 4000x4000";
      else if (a == "--db-range" && !(o->db_given = parse_db_range(value, o))) return std::string("--db-range ") + value + " is not MIN:MAX with -200 <= MIN < MAX <= 20 and MAX - MIN at least 0.1";
    } else if (a == "--lin") {
      o->lin = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return a + " is not an option";
    } else {
      o->inputs.push_back(argv[i]);
    }
  }
  if (o->inputs.empty()) return "no sweep data file given";
  if (!o->output) return "no output given (-o OUT.png or OUT.svg)";
  o->svg = ends_with(o->output, ".svg");
  if (!o->svg && !ends_with(o->output, ".png")) return std::string(o->output) + ": the output must end in .png or .svg";
  return "";
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One series per recorded curve of each file; points at F-number 0 or below have no place on a
// log axis and are left out.
void add_series(const SweepTable& t, std::vector<Series>* all) {
  for (int c = 0; c < t.curve_count; ++c) {
    Series s;
    s.label = base_name(t.path) + " " + sweep_curve_name(c);
    for (int p = 0; p < t.data.point_count; ++p) {
      const int fnum = sweep_point_fnum(t, p);
      if (fnum <= 0) continue;
      s.hz.push_back(chip_tone_hz(fnum, t.block));
      s.db.push_back(level_db(sweep_level(t, p, c)));
    }
    all->push_back(std::move(s));
  }
}

// The level axis that holds every point of the curves, its ends on whole multiples of 6 dB, so
// that no curve is squashed into a band and the margin is under 6 dB either side; a flat set of
// curves gets one 6 dB step above its level.
constexpr double db_fit_step = 6.0;

void fit_level_range(const std::vector<Series>& all, Options* o) {
  double lo = 1e300, hi = -1e300;
  for (const Series& s : all)
    for (double db : s.db) lo = std::fmin(lo, db), hi = std::fmax(hi, db);
  o->db_min = std::floor(lo / db_fit_step) * db_fit_step;
  o->db_max = std::ceil(hi / db_fit_step) * db_fit_step;
  if (o->db_max <= o->db_min) o->db_max = o->db_min + db_fit_step;
}

// ---- Drawing -------------------------------------------------------------------------------

struct Plot {
  double left, top, right, bottom;   // the plot area in device units
  LogAxis x;
  double db_min, db_max;
  double x_of(double hz) const { return left + x.fraction(hz) * (right - left); }
  double y_of(double db) const { return bottom - (db - db_min) / (db_max - db_min) * (bottom - top); }
};

// The curves' colours: the printed page's.
constexpr const double (&curve_rgb)[8][3] = print_curve_rgb;
constexpr double font_px = 13.0;

void set_rgb(cairo_t* cr, const double* rgb) { cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]); }

void show_text(cairo_t* cr, double x, double y, const std::string& text, double align) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, x - align * e.x_advance, y);
  cairo_show_text(cr, text.c_str());
}

void draw_frequency_grid(cairo_t* cr, const Plot& p) {
  const std::vector<AxisTick> ticks = log_axis_ticks(p.x, (p.right - p.left) / (font_px * 3.5));
  for (const AxisTick& t : ticks) {
    const double x = std::round(p.x_of(t.hz)) + 0.5;
    cairo_set_source_rgb(cr, t.decade ? 0.55 : 0.82, t.decade ? 0.55 : 0.82, t.decade ? 0.55 : 0.82);
    cairo_move_to(cr, x, p.top);
    cairo_line_to(cr, x, p.bottom);
    cairo_stroke(cr);
    if (t.label.empty()) continue;
    cairo_set_source_rgb(cr, 0, 0, 0);
    show_text(cr, x, p.bottom + font_px * 1.4, t.label, 0.5);
  }
  show_text(cr, (p.left + p.right) / 2, p.bottom + font_px * 2.9, "frequency (Hz)", 0.5);
}

void draw_level_grid(cairo_t* cr, const Plot& p) {
  const double step = linear_axis_step(p.db_max - p.db_min, 10);
  for (double db = std::ceil(p.db_min / step) * step; db <= p.db_max + 1e-9; db += step) {
    const double y = std::round(p.y_of(db)) + 0.5;
    cairo_set_source_rgb(cr, 0.82, 0.82, 0.82);
    cairo_move_to(cr, p.left, y);
    cairo_line_to(cr, p.right, y);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    char label[32];
    std::snprintf(label, sizeof label, "%g", std::fabs(db) < 1e-9 ? 0.0 : db);
    show_text(cr, p.left - font_px * 0.5, y + font_px * 0.35, label, 1.0);
  }
  cairo_save(cr);
  cairo_translate(cr, p.left - font_px * 3.6, (p.top + p.bottom) / 2);
  cairo_rotate(cr, -M_PI / 2);
  show_text(cr, 0, 0, "level (dB of full scale)", 0.5);
  cairo_restore(cr);
}

void draw_curve(cairo_t* cr, const Plot& p, const Series& s, const double* rgb) {
  if (s.hz.empty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, p.left, p.top, p.right - p.left, p.bottom - p.top);
  cairo_clip(cr);
  set_rgb(cr, rgb);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, p.x_of(s.hz[0]), p.y_of(s.db[0]));
  for (size_t i = 1; i < s.hz.size(); ++i) cairo_line_to(cr, p.x_of(s.hz[i]), p.y_of(s.db[i]));
  cairo_stroke(cr);
  cairo_restore(cr);
}

void draw_legend(cairo_t* cr, const Plot& p, const std::vector<Series>& all) {
  double widest = 0;
  for (const Series& s : all) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.label.c_str(), &e);
    widest = std::fmax(widest, e.x_advance);
  }
  const double line = font_px * 1.4, w = widest + font_px * 3.5, h = line * all.size() + font_px * 0.6;
  const double x = p.right - w - font_px * 0.5, y = p.top + font_px * 0.5;
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_stroke(cr);
  for (size_t i = 0; i < all.size(); ++i) {
    const double row = y + font_px * 0.3 + line * (i + 0.5);
    set_rgb(cr, curve_rgb[i % std::size(curve_rgb)]);
    cairo_move_to(cr, x + font_px * 0.5, row);
    cairo_line_to(cr, x + font_px * 2.3, row);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    show_text(cr, x + font_px * 2.8, row + font_px * 0.35, all[i].label, 0.0);
  }
}

void draw_plot(cairo_t* cr, const Options& o, const std::vector<Series>& all, const LogAxis& axis) {
  const double top = o.title.empty() ? font_px * 1.5 : font_px * 3.0;
  const Plot p{font_px * 5.5, top, o.width - font_px * 1.5, o.height - font_px * 4.0, axis,
               o.db_min, o.db_max};
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font_px);
  cairo_set_line_width(cr, 1.0);
  draw_frequency_grid(cr, p);
  draw_level_grid(cr, p);
  for (size_t i = 0; i < all.size(); ++i) draw_curve(cr, p, all[i], curve_rgb[i % std::size(curve_rgb)]);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, p.left + 0.5, p.top + 0.5, p.right - p.left, p.bottom - p.top);
  cairo_stroke(cr);
  draw_legend(cr, p, all);
  if (!o.title.empty()) {
    cairo_set_font_size(cr, font_px * 1.3);
    show_text(cr, o.width / 2.0, font_px * 1.9, o.title, 0.5);
  }
}

struct Job {
  const Options* options;
  const std::vector<Series>* series;
  LogAxis axis;
};

// cairo's stream writer: every piece goes to the open file, and a short write fails the picture.
cairo_status_t write_piece(void* file, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(file)) == length ? CAIRO_STATUS_SUCCESS
                                                                                : CAIRO_STATUS_WRITE_ERROR;
}

bool write_picture(std::FILE* file, void* context) {
  const Job& job = *static_cast<Job*>(context);
  const Options& o = *job.options;
  cairo_surface_t* surface = o.svg ? cairo_svg_surface_create_for_stream(write_piece, file, o.width, o.height)
                                   : cairo_image_surface_create(CAIRO_FORMAT_RGB24, o.width, o.height);
  cairo_t* cr = cairo_create(surface);
  draw_plot(cr, o, *job.series, job.axis);
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  if (!o.svg) ok = ok && cairo_surface_write_to_png_stream(surface, write_piece, file) == CAIRO_STATUS_SUCCESS;
  cairo_surface_finish(surface);
  ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    if (std::strcmp(argv[i], "--help") == 0) return std::fputs(usage, stdout), 0;
  Options options;
  const std::string wrong = parse_options(argc, argv, &options);
  if (!wrong.empty()) {
    std::fprintf(stderr, "genplot: %s\n%s", wrong.c_str(), usage);
    return 2;
  }
  std::vector<Series> series;
  for (const char* input : options.inputs) {
    SweepTable table;
    const std::string fault = sweep_table_read(input, &table);
    if (!fault.empty()) {
      std::fprintf(stderr, "genplot: %s: %s\n", input, fault.c_str());
      return 2;
    }
    add_series(table, &series);
  }
  std::vector<double> all_hz;
  for (const Series& s : series) all_hz.insert(all_hz.end(), s.hz.begin(), s.hz.end());
  if (all_hz.empty()) {
    std::fprintf(stderr, "genplot: no point above 0 Hz to plot\n");
    return 2;
  }
  if (!options.db_given) fit_level_range(series, &options);
  const int max_hz_steps = options.width / 90;   // a label needs about 90 pixels
  Job job{&options, &series, options.lin ? linear_axis_around(all_hz, max_hz_steps) : log_axis_around(all_hz)};
  std::string message;
  const bool written = tool_replace_file(options.output, write_picture, &job, &message);
  // The font caches cairo and fontconfig keep for the process, handed back so that a leak
  // checker sees only real leaks.
  cairo_debug_reset_static_data();
  FcFini();
  if (!written) {
    std::fprintf(stderr, "genplot: %s\n", message.c_str());
    return 1;
  }
  return 0;
}
