// gen2csv and genplot run as a user runs them, on sweep data files the test writes: the CSV's
// columns, the files both tools refuse, where their output goes, and that genplot's frequency
// axis is logarithmic (the curve's x positions in the SVG against log10 of the frequencies).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/sweep_file.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;

// The chip's tone frequency: its 20-bit phase moves by fnum * 2^block times the operator's
// multiple (4 for the tone) per sample, at 49716 samples a second.
double chip_hz(int fnum, int block) { return fnum * 49716.0 * 4.0 * std::pow(2.0, block) / 1048576.0; }

SweepFileData rising(int start, int stop, int points, int16_t factor_field) {
  SweepFileData d;
  d.sweep_start_fnum = static_cast<int16_t>(start);
  d.sweep_stop_fnum = static_cast<int16_t>(stop);
  d.point_count = static_cast<int16_t>(points);
  d.mult_factor = factor_field;   // the encoder stores the integer part; 0 stands for 0.5
  return d;
}

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream cols(line);
    for (std::string cell; std::getline(cols, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

class GenTools : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string write_gen(const std::string& name, const SweepFileData& d) const {
    std::array<uint8_t, sweep_file_bytes> image{};
    sweep_file_encode(d, image);
    return write_bytes(name, std::string(image.begin(), image.end()));
  }
  std::string write_bytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  std::string dir_;
};

// ---- gen2csv ---------------------------------------------------------------------------------

struct FrequencyCase {
  int16_t factor_field;   // as stored in the file
  int fnum;
  const char* chip_hz;    // fnum * 49716 / 2^(20 - block) * 4
  const char* shown_hz;   // fnum / (577/440 in single precision) * factor
};

void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << "factor " << c.factor_field << " fnum " << c.fnum; }

class Gen2CsvFrequency : public GenTools, public ::testing::WithParamInterface<FrequencyCase> {};

TEST_P(Gen2CsvFrequency, GivenAFactorWhenExportedThenChipAndShownFrequenciesFollowItsBlock) {
  const FrequencyCase c = GetParam();
  const ToolRun run = run_tool("gen2csv", shell_quote(write_gen("f.gen", rising(c.fnum, c.fnum + 10, 1, c.factor_field))));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto rows = csv_rows(run.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], std::to_string(c.fnum));
  EXPECT_EQ(rows[1][2], c.chip_hz);
  EXPECT_EQ(rows[1][3], c.shown_hz);
}

INSTANTIATE_TEST_SUITE_P(Factors, Gen2CsvFrequency, ::testing::Values(
    FrequencyCase{0, 577, "218.858", "220.000"},     // factor 0.5: block 1
    FrequencyCase{1, 577, "437.716", "440.000"},     // the shown value runs 0.5 % high
    FrequencyCase{1, 1000, "758.606", "762.565"},
    FrequencyCase{32, 577, "14006.900", "14080.001"}),
    [](const auto& info) { return "factor" + std::to_string(info.param.factor_field) + "_fnum" + std::to_string(info.param.fnum); });

TEST_F(GenTools, GivenLevelsFromFullScaleToSilenceWhenExportedThenDbIsOfFullScaleFlooredAtMinus48) {
  SweepFileData d = rising(100, 200, 5, 1);
  const int levels[] = {255, 191, 129, 128, 0};
  for (int p = 0; p < 5; ++p) d.sweep_buffer[static_cast<size_t>(p * 7)] = static_cast<uint8_t>(levels[p]);
  const ToolRun run = run_tool("gen2csv", shell_quote(write_gen("db.gen", d)));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "point,fnum,chip_hz,shown_hz,curve0_level,curve0_db\n"
            "0,100,75.861,76.257,255,0.00\n"
            "1,101,76.619,77.019,191,-6.09\n"
            "2,102,77.378,77.782,129,-42.08\n"
            "3,103,78.136,78.544,128,-48.00\n"
            "4,104,78.895,79.307,0,-48.00\n");
}

TEST_F(GenTools, GivenThreeMultigraphCurvesOnAFallingRangeWhenExportedThenEachCurveHasItsColumns) {
  SweepFileData d = rising(300, 200, 2, 2);
  d.curve_index = 3;
  for (int c = 0; c < 7; ++c) {
    d.sweep_buffer[static_cast<size_t>(c)] = static_cast<uint8_t>(200 + c);
    d.sweep_buffer[static_cast<size_t>(7 + c)] = static_cast<uint8_t>(150 + c);
  }
  const ToolRun run = run_tool("gen2csv", shell_quote(write_gen("multi.gen", d)));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto rows = csv_rows(run.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].size(), 10u);
  EXPECT_EQ(rows[0][4], "curve0_level");
  EXPECT_EQ(rows[0][8], "curve2_level");
  EXPECT_EQ(rows[1][1], "300");
  EXPECT_EQ(rows[2][1], "299");
  EXPECT_EQ(rows[1][4], "200");
  EXPECT_EQ(rows[1][8], "202");
  EXPECT_EQ(rows[2][6], "151");
}

TEST_F(GenTools, GivenNoMultigraphCurveWhenExportedThenCurveZeroAloneIsWritten) {
  SweepFileData d = rising(100, 110, 1, 1);
  d.curve_index = 0;
  const ToolRun run = run_tool("gen2csv", shell_quote(write_gen("one.gen", d)));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(csv_rows(run.out)[0].size(), 6u);
}

TEST_F(GenTools, GivenAnOutputFileWhenExportedThenItHoldsWhatStandardOutputWould) {
  const std::string gen = write_gen("o.gen", rising(100, 200, 50, 4));
  const ToolRun to_stdout = run_tool("gen2csv", shell_quote(gen));
  const ToolRun to_file = run_tool("gen2csv", shell_quote(gen) + " -o " + shell_quote(path("o.csv")));
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_TRUE(to_file.out.empty());
  EXPECT_EQ(read_text_file(path("o.csv")), to_stdout.out);
  EXPECT_EQ(std::count(to_stdout.out.begin(), to_stdout.out.end(), '\n'), 51);
}

TEST_F(GenTools, GivenAnOutputThatCannotBeWrittenWhenExportedThenExitStatusIsOneAndNoFileIsLeft) {
  const std::string gen = write_gen("w.gen", rising(100, 200, 50, 4));
  const ToolRun missing_dir = run_tool("gen2csv", shell_quote(gen) + " -o " + shell_quote(path("no/such/dir/x.csv")));
  EXPECT_EQ(missing_dir.status, 1);
  EXPECT_NE(missing_dir.err.find("no/such/dir/x.csv"), std::string::npos) << missing_dir.err;
  const ToolRun full = run_tool("gen2csv", shell_quote(gen), "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("standard output"), std::string::npos) << full.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(GenTools, GivenHelpWhenRunThenBothToolsShowTheirUsageOnStandardOutput) {
  for (const char* tool : {"gen2csv", "genplot"}) {
    const ToolRun run = run_tool(tool, "--help");
    EXPECT_EQ(run.status, 0) << tool;
    EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool, 0), 0u) << run.out;
  }
}

TEST_F(GenTools, GivenNoFileOrAnUnknownOptionWhenRunThenTheUsageIsShownWithStatusTwo) {
  for (const std::string args : {"", "-x file.gen", "a.gen b.gen", "a.gen -o"}) {
    const ToolRun run = run_tool("gen2csv", args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("usage"), std::string::npos) << args;
  }
}

// A file whose name starts with "-" is an option to either tool unless "--" comes before it.
TEST_F(GenTools, GivenANameStartingWithADashWhenItFollowsTwoDashesThenItIsAFile) {
  write_gen("-x.gen", rising(100, 110, 10, 1));
  struct Case {
    const char* tool;
    const char* args;
    int status;
    const char* out_file;   // what the run writes; null: nothing
  };
  const Case cases[] = {
      {"gen2csv", "-- -x.gen", 0, nullptr},
      {"gen2csv", "-o out.csv -- -x.gen", 0, "out.csv"},
      {"gen2csv", "-x.gen", 2, nullptr},
      {"gen2csv", "-- -x.gen -o out.csv", 2, nullptr},   // after "--", "-o" is a second file
      {"gen2csv", "-- --help", 2, nullptr},              // a file named --help, which is not there
      {"genplot", "-o out.png -- -x.gen", 0, "out.png"},
      {"genplot", "-o out.png -- -x.gen -x.gen", 0, "out.png"},
      {"genplot", "-o out.png -x.gen", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    fs::remove(path("out.csv"));
    fs::remove(path("out.png"));
    const ToolRun run =
        run_command("cd " + shell_quote(dir_) + " && " + shell_quote(std::string(SONOPROBE_BINARY_DIR) + "/" + c.tool) +
                    " " + c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    const bool written = fs::exists(path("out.csv")) || fs::exists(path("out.png"));
    EXPECT_EQ(written, c.out_file != nullptr);
    if (c.out_file) {
      EXPECT_TRUE(fs::exists(path(c.out_file)));
    } else if (c.status == 0) {
      EXPECT_EQ(run.out.substr(0, 14), "point,fnum,chi");
    }
  }
}

// ---- Damaged files: both tools refuse what the program's loader refuses ---------------------

struct Damage {
  const char* name;
  const char* reason;   // a word of the message
  std::string (*bytes)();
};

std::string good_image() {
  std::array<uint8_t, sweep_file_bytes> image{};
  sweep_file_encode(rising(100, 200, 100, 1), image);
  return std::string(image.begin(), image.end());
}
std::string with16(size_t at, int v) {
  std::string b = good_image();
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  return b;
}

const Damage damages[] = {
    {"wrong_mark", "mark", [] { return with16(0, 0x1A01); }},
    {"short", "7012", [] { return good_image().substr(0, sweep_file_bytes - 1); }},
    {"long", "7012", [] { return good_image() + '\0'; }},
    {"empty", "mark", [] { return std::string(); }},
    {"eight_curves", "curve", [] { return with16(2, 8); }},
    {"negative_curves", "curve", [] { return with16(2, -1); }},
    {"no_points", "point", [] { return with16(4, 0); }},
    {"too_many_points", "point", [] { return with16(4, 1001); }},
    {"factor_of_no_block", "factor", [] { return with16(6, 3); }},
    {"factor_64", "factor", [] { return with16(6, 64); }},
    {"stop_fnum_beyond_the_chip", "F-number outside 0-1023", [] { return with16(8, 1024); }},
    {"negative_start_fnum", "F-number outside 0-1023", [] { return with16(10, -1); }},
    {"start_32767_stop_minus_32768_factor_32", "F-number outside 0-1023", [] {
       std::string b = with16(6, 32);
       b[8] = '\x00', b[9] = '\x80', b[10] = '\xFF', b[11] = '\x7F';
       return b;
     }},
    {"picture_renamed", "mark", [] {
       std::string png = "\x89PNG\r\n\x1a\n";
       return png + std::string(sweep_file_bytes - png.size(), 'x');
     }},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFile : public GenTools, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, GivenADamagedFileWhenExportedThenBothToolsRefuseItNamingFileAndFault) {
  const Damage d = GetParam();
  const std::string gen = write_bytes("bad.gen", d.bytes());
  const ToolRun csv = run_tool("gen2csv", shell_quote(gen));
  EXPECT_EQ(csv.status, 2);
  EXPECT_TRUE(csv.out.empty()) << csv.out.substr(0, 200);
  EXPECT_NE(csv.err.find(gen), std::string::npos) << csv.err;
  EXPECT_NE(csv.err.find(d.reason), std::string::npos) << csv.err;

  const std::string good = write_gen("good.gen", rising(100, 200, 100, 1));
  const ToolRun plot = run_tool("genplot", shell_quote(good) + " " + shell_quote(gen) + " -o " + shell_quote(path("p.png")));
  EXPECT_EQ(plot.status, 2);
  EXPECT_NE(plot.err.find(gen), std::string::npos) << plot.err;
  EXPECT_NE(plot.err.find(d.reason), std::string::npos) << plot.err;
  EXPECT_FALSE(fs::exists(path("p.png")));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GenTools, GivenAMissingFileWhenExportedThenItIsRefusedWithStatusTwo) {
  const ToolRun run = run_tool("gen2csv", shell_quote(path("absent.gen")));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("absent.gen: cannot open: No such file or directory"), std::string::npos) << run.err;
}

// ---- genplot ---------------------------------------------------------------------------------

struct Vertex { double x, y; };

// The stroked paths of an SVG (text glyphs are filled, not stroked), as their vertices, the
// longest first.
std::vector<std::vector<Vertex>> stroked_paths(const std::string& svg) {
  std::vector<std::vector<Vertex>> paths;
  const std::string start = "<path style=\"fill:none;", data = " d=\"";
  for (size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    const size_t d = svg.find(data, at) + data.size();
    std::istringstream commands(svg.substr(d, svg.find('"', d) - d));
    std::vector<Vertex> v;
    std::string op;
    Vertex p{};
    while (commands >> op >> p.x >> p.y)
      if (op == "M" || op == "L") v.push_back(p);
    paths.push_back(v);
  }
  std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  return paths;
}

// Levels that go up and down at every point, so that no three vertices lie on one line and the
// path keeps one vertex per point.
SweepFileData zigzag(int start, int points, int16_t factor_field) {
  SweepFileData d = rising(start, start + points + 10, points, factor_field);
  for (int p = 0; p < points; ++p) d.sweep_buffer[static_cast<size_t>(p * 7)] = p % 2 ? 230 : 200;
  return d;
}

TEST_F(GenTools, GivenTwoFilesWhenPlottedAsSvgThenEveryCurveXIsOneStraightFunctionOfLog10Hz) {
  // 24 points from F-number 40 (block 2, about 30 Hz), 24 points spread by 40 from F-number
  // 50 at block 5 (about 300 Hz): together three decades.
  const std::string low = write_gen("low.gen", zigzag(40, 24, 1));
  SweepFileData spread = zigzag(50, 24, 8);
  const std::string high = write_gen("high.gen", spread);
  const ToolRun run = run_tool("genplot", shell_quote(low) + " " + shell_quote(high) + " -o " + shell_quote(path("p.svg")));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto paths = stroked_paths(read_text_file(path("p.svg")));
  ASSERT_GE(paths.size(), 2u);
  ASSERT_EQ(paths[0].size(), 24u);
  ASSERT_EQ(paths[1].size(), 24u);
  // Which path is which: the low file's lies to the left.
  const auto& low_path = paths[0][0].x < paths[1][0].x ? paths[0] : paths[1];
  const auto& high_path = paths[0][0].x < paths[1][0].x ? paths[1] : paths[0];
  // x = a + b log10(hz), from the low curve's two ends.
  const double l0 = std::log10(chip_hz(40, 2)), l1 = std::log10(chip_hz(63, 2));
  const double b = (low_path[23].x - low_path[0].x) / (l1 - l0), a = low_path[0].x - b * l0;
  EXPECT_GT(b, 0);
  for (int p = 0; p < 24; ++p) {
    EXPECT_NEAR(low_path[static_cast<size_t>(p)].x, a + b * std::log10(chip_hz(40 + p, 2)), 0.01) << p;
    EXPECT_NEAR(high_path[static_cast<size_t>(p)].x, a + b * std::log10(chip_hz(50 + p, 5)), 0.01) << p;
  }
}

// The plot's frame: the stroked closed path of four corners that encloses the most area (the
// legend's box is the other one); as top and bottom y.
std::pair<double, double> frame_top_bottom(const std::vector<std::vector<Vertex>>& paths) {
  double best = 0, top = 0, bottom = 0;
  for (const auto& v : paths) {
    if (v.size() != 4) continue;
    const auto [lo_x, hi_x] = std::minmax({v[0].x, v[1].x, v[2].x, v[3].x});
    const auto [lo_y, hi_y] = std::minmax({v[0].y, v[1].y, v[2].y, v[3].y});
    if ((hi_x - lo_x) * (hi_y - lo_y) > best) best = (hi_x - lo_x) * (hi_y - lo_y), top = lo_y, bottom = hi_y;
  }
  return {top, bottom};
}

// Levels 160 and 218 are -12.0 and -3.0 dB of full scale (20 log10((L - 128) / 127)). The
// level axis fitted to them in whole 6 dB steps is -12 to 0; a --db-range given wins.
TEST_F(GenTools, GivenLevelsFromMinus12ToMinus3DbWhenPlottedThenTheAxisFitsThemIn6DbSteps) {
  SweepFileData d = rising(100, 140, 30, 1);
  for (int p = 0; p < 30; ++p) d.sweep_buffer[static_cast<size_t>(p * 7)] = p % 2 ? 218 : 160;
  const std::string gen = shell_quote(write_gen("band.gen", d));
  const struct { const char* options; double bottom_db, top_db; } cases[] = {
      {"", -12.0, 0.0}, {" --db-range -30:6", -30.0, 6.0}, {" --lin", -12.0, 0.0}};
  for (const auto& c : cases) {
    const ToolRun run = run_tool("genplot", gen + " -o " + shell_quote(path("band.svg")) + c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto paths = stroked_paths(read_text_file(path("band.svg")));
    ASSERT_EQ(paths[0].size(), 30u) << c.options;
    const auto [top, bottom] = frame_top_bottom(paths);
    // y = a + b dB, from the two levels the curve alternates between.
    const double db_low = 20 * std::log10(32 / 127.0), db_high = 20 * std::log10(90 / 127.0);
    const double b = (paths[0][1].y - paths[0][0].y) / (db_high - db_low), a = paths[0][0].y - b * db_low;
    EXPECT_NEAR((bottom - a) / b, c.bottom_db, 0.1) << c.options;
    EXPECT_NEAR((top - a) / b, c.top_db, 0.1) << c.options;
  }
}

// --lin: every curve x is one straight function of the frequency itself.
TEST_F(GenTools, GivenLinWhenPlottedThenEveryCurveXIsOneStraightFunctionOfHz) {
  const std::string gen = write_gen("lin.gen", zigzag(40, 24, 8));
  const ToolRun run = run_tool("genplot", shell_quote(gen) + " --lin -o " + shell_quote(path("lin.svg")));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto paths = stroked_paths(read_text_file(path("lin.svg")));
  ASSERT_EQ(paths[0].size(), 24u);
  const double h0 = chip_hz(40, 5), h1 = chip_hz(63, 5);
  const double b = (paths[0][23].x - paths[0][0].x) / (h1 - h0), a = paths[0][0].x - b * h0;
  EXPECT_GT(b, 0);
  for (int p = 0; p < 24; ++p) EXPECT_NEAR(paths[0][static_cast<size_t>(p)].x, a + b * chip_hz(40 + p, 5), 0.01) << p;
}

TEST_F(GenTools, GivenASizeWhenPlottedAsPngThenThePictureHasThatSize) {
  const std::string gen = write_gen("s.gen", zigzag(100, 50, 2));
  const ToolRun run = run_tool("genplot", shell_quote(gen) + " -o " + shell_quote(path("s.png")) +
                                              " --size 640x400 --title 'Bench sweep' --db-range -30:5");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string png = read_text_file(path("s.png"));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) | uint8_t(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 640);   // IHDR width, then height
  EXPECT_EQ(be32(20), 400);
}

TEST_F(GenTools, GivenABadOptionWhenPlottedThenItIsNamedWithStatusTwoAndNothingIsWritten) {
  const std::string gen = shell_quote(write_gen("b.gen", zigzag(100, 50, 2)));
  const std::string png = " -o " + shell_quote(path("b.png"));
  const struct { std::string args, named; } cases[] = {
      {gen + png + " --size 100x100", "--size"},
      {gen + png + " --size 800", "--size"},
      {gen + png + " --db-range 0:-10", "--db-range"},
      {gen + png + " --db-range -300:0", "--db-range"},
      {gen + " -o " + shell_quote(path("b.jpg")), ".png or .svg"},
      {gen, "-o"},
      {png, "no sweep data file"},
      {gen + png + " --colour red", "--colour"},
  };
  for (const auto& c : cases) {
    const ToolRun run = run_tool("genplot", c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(GenTools, GivenAnOutputThatCannotBeWrittenWhenPlottedThenExitStatusIsOne) {
  const std::string gen = shell_quote(write_gen("u.gen", zigzag(100, 50, 2)));
  for (const char* out : {"no/such/dir/u.png", "no/such/dir/u.svg"}) {
    const ToolRun run = run_tool("genplot", gen + " -o " + shell_quote(path(out)));
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_NE(run.err.find(out), std::string::npos) << run.err;
  }
}

// ---- Inputs and outputs that are not regular files ---------------------------------------------

// Every run here has a hard limit: `timeout` ends one that hangs (status 124).
ToolRun run_limited(const std::string& tool, const std::string& args) {
  return run_command("timeout -s KILL 20 " + shell_quote(std::string(SONOPROBE_BINARY_DIR) + "/" + tool) + " " + args);
}

// Both tools read as the program's loader does: a directory, a FIFO with no writer, an endless
// device and a file far larger than a sweep file are refused at once with status 2; they once
// aborted, blocked for ever, or ran out of memory.
TEST_F(GenTools, GivenInputsThatAreNotSweepFilesWhenReadThenBothToolsRefuseThemAtOnce) {
  fs::create_directory(path("folder.gen"));
  ASSERT_EQ(::mkfifo(path("fifo.gen").c_str(), 0600), 0);
  {
    std::ofstream big(path("big.gen"), std::ios::binary);
    big.seekp((std::streamoff{8} << 30) - 1);   // 8 GiB, sparse
    big.put('\0');
  }
  const std::string good = shell_quote(write_gen("good.gen", rising(100, 200, 100, 1)));
  const struct { std::string file, says; } cases[] = {
      {path("folder.gen"), "is a directory"},
      {path("fifo.gen"), "is a pipe (FIFO), not a file"},
      {"/dev/zero", "is larger than 7013 bytes"},
      {path("big.gen"), "is larger than 7013 bytes"},
      {"/dev/null", "not a sweep data file (no file mark)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun csv = run_limited("gen2csv", shell_quote(c.file));
    EXPECT_EQ(csv.status, 2) << csv.err;
    EXPECT_NE(csv.err.find(c.file + ": " + c.says), std::string::npos) << csv.err;
    const ToolRun plot = run_limited("genplot", good + " " + shell_quote(c.file) + " -o " + shell_quote(path("p.png")));
    EXPECT_EQ(plot.status, 2) << plot.err;
    EXPECT_NE(plot.err.find(c.file + ": " + c.says), std::string::npos) << plot.err;
    EXPECT_FALSE(fs::exists(path("p.png")));
  }
}

// A target that is not a regular file is written in place, each write checked: a device stays
// the device it was (here reached through links, so that a tool that replaces its target
// replaces the link, not the system's node), a FIFO's reader gets the output, /dev/full fails
// with status 1.
TEST_F(GenTools, GivenTargetsThatAreNotRegularFilesWhenWrittenThenTheyAreWrittenInPlace) {
  const std::string gen = shell_quote(write_gen("w.gen", rising(100, 200, 100, 1)));
  for (const char* link : {"null.csv", "null.png", "null.svg"}) fs::create_symlink("/dev/null", path(link));
  for (const char* link : {"full.csv", "full.png", "full.svg"}) fs::create_symlink("/dev/full", path(link));
  const struct { const char* tool; const char* target; int status; } cases[] = {
      {"gen2csv", "null.csv", 0}, {"genplot", "null.png", 0}, {"genplot", "null.svg", 0},
      {"gen2csv", "full.csv", 1}, {"genplot", "full.png", 1}, {"genplot", "full.svg", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " -o " + c.target);
    const ToolRun run = run_limited(c.tool, gen + " -o " + shell_quote(path(c.target)));
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 1) {
      EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_symlink(path(c.target))) << "the link was replaced by a file";
    EXPECT_TRUE(fs::is_character_file(path(c.target)));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 7) << "no temporary file is left";

  ASSERT_EQ(::mkfifo(path("out.fifo").c_str(), 0600), 0);
  const ToolRun fifo = run_command("cat " + shell_quote(path("out.fifo")) + " > " + shell_quote(path("got.csv")) +
                                   " & timeout -s KILL 20 " + shell_quote(std::string(SONOPROBE_BINARY_DIR) + "/gen2csv") +
                                   " " + gen + " -o " + shell_quote(path("out.fifo")) + "; s=$?; wait; exit $s");
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_TRUE(fs::is_fifo(path("out.fifo")));
  EXPECT_EQ(read_text_file(path("got.csv")).substr(0, 14), "point,fnum,chi");
}

// The level grid steps by about a tenth of the range: a range narrower than 0.1 dB is refused
// at once; -1e-300:0 once never ended and 0:1e-15 took 10 s.
TEST_F(GenTools, GivenALevelRangeTooNarrowForTheGridWhenPlottedThenItIsRefused) {
  const std::string gen = shell_quote(write_gen("n.gen", rising(100, 200, 100, 1)));
  const struct { const char* range; int status; } cases[] = {
      {"-1e-300:0", 2}, {"0:1e-15", 2}, {"-10:-9.95", 2}, {"-10:-9.9", 0}, {"0.3:0.4", 0}, {"-200:20", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const ToolRun run = run_limited("genplot", gen + " -o " + shell_quote(path("n.png")) + " --db-range " + c.range);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 2) {
      EXPECT_NE(run.err.find(std::string("--db-range ") + c.range), std::string::npos) << run.err;
    }
    EXPECT_EQ(fs::exists(path("n.png")), c.status == 0);
    fs::remove(path("n.png"));
  }
}

}  // namespace
