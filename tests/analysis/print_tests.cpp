// Printing the Graph window: to a real CUPS scheduler the test starts itself (a queue whose
// device is a file), where the job must arrive as a page drawn for paper; a stopped queue, a
// queue that refuses jobs, or one that is not there, is reported and the picture saved; with
// no printer the picture is saved as graphNNN.png and the message names it.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/graph.h"
#include "bgi/surface.h"
#include "generator/panel.h"
#include "analysis/print.h"
#include "tests/support/panel_fixture.h"
#include "runtime/settings.h"
#include "tests/support/cups_server.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;   // red, green, blue per pixel, row by row
  const uint8_t* at(int x, int y) const { return &bytes[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A binary PPM (P6, maxval 255), as poppler's tools write them.
Rgb read_ppm(const std::string& path) {
  std::istringstream in(read_text_file(path));
  std::string magic;
  int maxval = 0;
  Rgb image;
  in >> magic >> image.width >> image.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) return {};
  image.bytes.resize(static_cast<size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  return in ? image : Rgb{};
}

Rgb read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Rgb image;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.bytes.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr)) return {};
  return image;
}

class Print : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    dir_ = test_temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    old_dir_ = fs::current_path();
    fs::current_path(dir_);   // where a saved picture goes
    settings.printer = "none";
  }
  void TearDown() override {
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
    cupsSetServer(nullptr);
    PanelTest::TearDown();
  }

  // The Graph window opened on a recorded curve that rises and falls across the levels (so
  // that it crosses the grid and the labels), with colour bars below it so that every colour
  // is on the page; returns the window's pixels as the display shows them.
  Rgb show_graph_window() {
    sweep.sweep_start_fnum = 300;
    sweep.sweep_stop_fnum = 700;
    sweep.point_count = 400;
    for (int p = 0; p < 400; ++p)
      sweep.sweep_buffer[static_cast<size_t>(p * 7)] = static_cast<uint8_t>(140 + (p * 7) % 110);
    xv_open(panel.graph_window);
    EXPECT_TRUE(has_colour(9, 40, 30, 600, 280));   // the curve is drawn
    xv_client_viewport(panel.graph_window);
    for (int c = 0; c < 16; ++c) {
      setfillstyle(SOLID_FILL, c);
      bar(40 + c * 34, 300, 40 + c * 34 + 30, 308);
    }
    const View* w = panel.graph_window;
    Rgb screen;
    screen.width = w->width + 1;
    screen.height = w->height + 1;
    for (int y = w->y; y <= w->y + w->height; ++y) {
      for (int x = w->x; x <= w->x + w->width; ++x) {
        const uint32_t rgb = gfx_display_rgb(pixel(x, y));
        screen.bytes.insert(screen.bytes.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
      }
    }
    return screen;
  }

  std::string message() const { return pane_text(panel.message_pane); }

  // Starts the test's own print server, with the queue when one is named, and points both the
  // program (SONOPROBE_PRINTER) and the client library at it.
  bool serve(const char* printer, const char* queue) {
    if (!cups_.start("cups") || (queue && !cups_.add_queue(queue))) return false;
    cupsSetServer(cups_.socket_path().c_str());
    settings.printer = printer;
    return true;
  }

  CupsServer cups_;
  std::string dir_;
  fs::path old_dir_;
};

// The job's state as the scheduler reports it, until it has completed; bounded at 20 s.
bool job_completes(const std::string& queue, int job) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_COMPLETED);
    bool done = false;
    for (int i = 0; i < n; ++i) done = done || jobs[i].id == job;
    cupsFreeJobs(n, jobs);
    if (done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The sweep buffer with curves 0 .. curves - 1 over F-numbers 10 to 994 at the multiplier's
// factor 16 (121 Hz to 12 kHz shown), each curve a ramp of its own, and the settings the header
// reports.
void record_curves(int curves) {
  sweep.sweep_start_fnum = 10;
  sweep.sweep_stop_fnum = 994;
  sweep.point_count = 984;
  sweep.curve_index = static_cast<int16_t>(curves == 1 ? 0 : curves);
  sweep.step_delay_ms = 20;
  gen.mult_factor = 16;
  for (int p = 0; p < 984; ++p)
    for (int c = 0; c < curves; ++c)
      sweep.sweep_buffer[static_cast<size_t>(p * 7 + c)] = static_cast<uint8_t>(140 + 15 * c + p / 100);
  graph_title_copy("Speaker A");
  settings.dut = "lowpass:1000:1";
}

// The colours the curves are printed in, as 8-bit RGB: red, blue, green, magenta, orange, teal,
// brown.
constexpr uint8_t printed_rgb[7][3] = {{204, 26, 26}, {26, 64, 204}, {26, 140, 38}, {166, 38, 166},
                                       {230, 128, 0}, {0, 140, 140}, {115, 77, 26}};

int pixels_near(const Rgb& image, const uint8_t* want, int tolerance) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* got = image.at(x, y);
      n += std::abs(got[0] - want[0]) <= tolerance && std::abs(got[1] - want[1]) <= tolerance &&
           std::abs(got[2] - want[2]) <= tolerance;
    }
  return n;
}

std::string today() {
  char text[16];
  const std::time_t t = std::time(nullptr);
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&t));
  return text;
}

// The page for one and for seven curves, as a printer renders it: white ground, the legend names
// every curve in its colour, the header holds the title, the date, the settings and the device
// under test, the axes their labels (255 is 0.0 dB of full scale, 192 -6.0 dB: 20 log10(64/127)).
// F-numbers 10 and 994 at the factor 16 are 122.0 and 12127.8 Hz (fnum x 440/577 x 16).
TEST_F(Print, GivenCurvesWhenPrintedThenThePageIsDrawnForPaperWithHeaderAndLegend) {
  ASSERT_TRUE(serve("paper", "paper")) << cups_.error();
  for (int curves : {1, 7}) {
    SCOPED_TRACE(std::to_string(curves) + " curves");
    show_graph_window();
    record_curves(curves);
    fs::remove(cups_.device_file("paper"));
    const int job = curves == 1 ? 1 : 2;

    print_graph();

    EXPECT_NE(message().find("PRINT JOB " + std::to_string(job) + " SENT TO\r\npaper"), std::string::npos) << message();
    ASSERT_TRUE(job_completes("paper", job)) << cups_.log();
    const std::string page = cups_.device_file("paper");
    const ToolRun info = run_command("pdfinfo " + shell_quote(page));
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("841.89 x 595.28 pts (A4)"), std::string::npos) << info.out;

    const ToolRun text = run_command("pdftotext -layout " + shell_quote(page) + " -");
    ASSERT_EQ(text.status, 0) << text.err;
    for (const std::string& want : {std::string("Speaker A"), today(), std::string("lowpass:1000:1"),
                                    std::string("range 122.0 Hz to 12127.8 Hz"), std::string("multiplier x16"),
                                    std::string("step time 20 ms"), std::string("correction off (Nor)"),
                                    std::string("frequency (Hz)"), std::string("0.0 dB 255"), std::string("-6.0 dB 192")})
      EXPECT_NE(text.out.find(want), std::string::npos) << want << " in\n" << text.out;
    for (int c = 0; c < 7; ++c)
      EXPECT_EQ(text.out.find("curve " + std::to_string(c)) != std::string::npos, c < curves) << c << "\n" << text.out;

    ASSERT_EQ(std::system(("pdftoppm -r 100 -singlefile " + shell_quote(page) + " " + shell_quote(dir_ + "/page")).c_str()), 0);
    const Rgb rendered = read_ppm(dir_ + "/page.ppm");
    ASSERT_EQ(rendered.width, 1170);   // 297 mm at 100 dpi
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    EXPECT_GT(pixels_near(rendered, white, 8), rendered.width * rendered.height * 85 / 100);
    EXPECT_LT(pixels_near(rendered, black, 60), rendered.width * rendered.height * 5 / 100);
    for (int c = 0; c < 7; ++c)   // each curve's swatch in the legend, at least 15 x 5 pixels
      EXPECT_EQ(pixels_near(rendered, printed_rgb[c], 12) >= 75, c < curves) << "curve " << c;
  }
}

// The paper is the queue's default: a queue set up for Letter gets a Letter page.
TEST_F(Print, GivenAQueueOnLetterPaperWhenPrintedThenThePageIsLetter) {
  ASSERT_TRUE(serve("letter", nullptr)) << cups_.error();
  ASSERT_TRUE(cups_.add_queue("letter", "Letter")) << cups_.error();
  show_graph_window();
  record_curves(1);

  print_graph();

  ASSERT_TRUE(job_completes("letter", 1)) << cups_.log() << message();
  const ToolRun info = run_command("pdfinfo " + shell_quote(cups_.device_file("letter")));
  EXPECT_NE(info.out.find("792 x 612 pts (letter)"), std::string::npos) << info.out;
}

TEST_F(Print, GivenNoQueueNamedWhenPrintedThenTheServersDefaultQueueTakesTheJob) {
  ASSERT_TRUE(serve("", "other")) << cups_.error();
  ASSERT_TRUE(cups_.add_queue("office")) << cups_.error();
  ASSERT_TRUE(cups_.make_default("office")) << cups_.error();
  show_graph_window();

  print_graph();

  EXPECT_NE(message().find("SENT TO\r\noffice"), std::string::npos) << message();
  ASSERT_TRUE(job_completes("office", 1)) << cups_.log();
  EXPECT_EQ(read_text_file(cups_.device_file("office")).substr(0, 5), "%PDF-");
  EXPECT_FALSE(fs::exists(cups_.device_file("other")));
}

TEST_F(Print, GivenAServerWithoutADefaultQueueWhenPrintedThenThatIsSaidAndThePictureSaved) {
  ASSERT_TRUE(serve("", "other")) << cups_.error();
  show_graph_window();

  print_graph();

  EXPECT_EQ(message(), "NO DEFAULT PRINTER\r\nGRAPH SAVED AS\r\ngraph001.png\r\n");
  EXPECT_FALSE(fs::exists(cups_.device_file("other")));
}

TEST_F(Print, GivenAQueueThatRefusesJobsWhenPrintedThenTheRefusalIsShownAndThePictureSaved) {
  ASSERT_TRUE(serve("shut", "shut")) << cups_.error();
  ASSERT_TRUE(cups_.reject_jobs("shut")) << cups_.error();
  show_graph_window();

  print_graph();

  EXPECT_NE(message().find("NOT PRINTED ON shut:"), std::string::npos) << message();
  EXPECT_NE(message().find("NOT ACCEPTING JOBS"), std::string::npos) << message();   // the service's reason
  EXPECT_EQ(message().find("SENT"), std::string::npos) << message();
  EXPECT_NE(message().find("GRAPH SAVED AS\r\ngraph001.png"), std::string::npos) << message();
  EXPECT_TRUE(fs::exists("graph001.png"));
  EXPECT_FALSE(fs::exists(cups_.device_file("shut")));
}

TEST_F(Print, GivenAStoppedQueueWhenPrintedThenItsStateAndReasonAreShownAndThePictureSaved) {
  ASSERT_TRUE(serve("jammed", "jammed")) << cups_.error();
  ASSERT_TRUE(cups_.stop_queue("jammed", "paper jam")) << cups_.error();
  show_graph_window();

  print_graph();

  EXPECT_NE(message().find("NOT PRINTED ON jammed:\r\nQUEUE STOPPED: paper jam"), std::string::npos) << message();
  EXPECT_EQ(message().find("SENT"), std::string::npos) << message();
  EXPECT_NE(message().find("GRAPH SAVED AS\r\ngraph001.png"), std::string::npos) << message();
  EXPECT_TRUE(fs::exists("graph001.png"));
  cups_job_t* jobs = nullptr;
  const int held = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "jammed", 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(held, jobs);
  EXPECT_EQ(held, 0);   // nothing left waiting in the queue
}

// A scheduler that has stopped answering, from the start or once the queue has been found: the
// wait is bounded (CUPS alone waits a minute), the message says the server did not answer and
// the picture is saved. The bound checked is a hang's, far above the few seconds allowed.
TEST_F(Print, GivenAPrintServerThatDoesNotAnswerWhenPrintedThenTheWaitEndsAndThePictureIsSaved) {
  ASSERT_TRUE(serve("quiet", "quiet")) << cups_.error();
  show_graph_window();
  cups_.pause();

  const auto start = std::chrono::steady_clock::now();
  print_graph();
  const double waited_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cups_.resume();

  EXPECT_LT(waited_s, 20);
  EXPECT_NE(message().find("NO PRINT SERVER ANSWERED"), std::string::npos) << message();
  EXPECT_EQ(message().find("SENT"), std::string::npos) << message();
  EXPECT_NE(message().find("GRAPH SAVED AS\r\ngraph001.png"), std::string::npos) << message();
}

TEST_F(Print, GivenNoPrintServerWhenPrintedThenTheMessageSaysNoneAnsweredAndThePictureIsSaved) {
  settings.printer = "";
  cupsSetServer((dir_ + "/no-server.sock").c_str());
  show_graph_window();

  print_graph();

  EXPECT_EQ(message(), "NO PRINT SERVER ANSWERED\r\nGRAPH SAVED AS\r\ngraph001.png\r\n");
  EXPECT_STREQ(panel.message_window->name, "print");
}

TEST_F(Print, GivenAQueueTheServerDoesNotHaveWhenPrintedThenItIsNamedAndThePictureSaved) {
  ASSERT_TRUE(serve("nosuch", nullptr)) << cups_.error();
  show_graph_window();

  print_graph();

  EXPECT_NE(message().find("NO PRINTER nosuch"), std::string::npos) << message();
  EXPECT_NE(message().find("graph001.png"), std::string::npos) << message();
}

TEST_F(Print, GivenNoPrinterWhenPrintedTwiceThenTwoPngsOfTheWindowAreSavedUnderFreeNames) {
  const Rgb screen = show_graph_window();
  std::ofstream("graph001.png") << "someone else's";

  print_graph();
  print_graph();

  EXPECT_NE(message().find("GRAPH SAVED AS\r\ngraph002.png\r\n"), std::string::npos) << message();
  EXPECT_NE(message().find("GRAPH SAVED AS\r\ngraph003.png\r\n"), std::string::npos) << message();
  EXPECT_EQ(read_text_file("graph001.png"), "someone else's");
  const Rgb saved = read_png("graph002.png");
  EXPECT_EQ(saved.width, 640);
  EXPECT_EQ(saved.height, 336);
  EXPECT_TRUE(saved.bytes == screen.bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3);
}

TEST_F(Print, GivenADirectoryThatCannotBeWrittenWhenSavedThenTheFailureIsShownNotAName) {
  show_graph_window();
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(fs::current_path());   // even root cannot create files here

  print_graph();

  EXPECT_NE(message().find("GRAPH NOT SAVED:"), std::string::npos) << message();
  EXPECT_EQ(message().find("SAVED AS"), std::string::npos) << message();
}

TEST(PrinterSetting, GivenQueueNamesWhenReadThenCupsNamesAreTakenAndOthersRefused) {
  const struct { const char* value; bool taken; } cases[] = {
      {"office", true}, {"office/duplex", true}, {"none", true}, {"HP_LaserJet-4", true},
      {"", false}, {"two words", false}, {"a#b", false}, {"a/b/c", false}, {"/x", false}, {"x/", false},
  };
  for (const auto& c : cases) {
    ::setenv("SONOPROBE_PRINTER", c.value, 1);
    std::string message;
    char name[] = "sonoprobe";
    char* argv[] = {name};
    const int status = settings_parse(1, argv, &message);
    EXPECT_EQ(status, c.taken ? -1 : 2) << c.value << ": " << message;
    if (c.taken) EXPECT_EQ(settings.printer, c.value);
    else EXPECT_NE(message.find(std::string("SONOPROBE_PRINTER=") + c.value + " is refused"), std::string::npos) << message;
  }
  ::unsetenv("SONOPROBE_PRINTER");
  settings = Settings{};
}

}  // namespace
