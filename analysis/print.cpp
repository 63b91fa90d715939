// Printing the Graph window. The page (analysis/print_page.h) is drawn for paper from the sweep data
// and goes as one PDF page to the print queue of SONOPROBE_PRINTER, or to the system's default
// queue when that is not set; CUPS turns PDF into what any printer takes. With no queue (none
// set up, or SONOPROBE_PRINTER=none) the window's picture as it stands on the screen, frame and
// title included, is saved as the next free graph001.png ... graph999.png in the current
// directory instead; so it is when no print server answers, when the queue refuses the job or
// is stopped, so that the graph is not lost. The message window says which of these happened
// and why.
#include "generator/panel.h"
#include "analysis/print.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "generator/generator.h"
#include "analysis/graph.h"
#include "analysis/graph_save.h"
#include "analysis/print_page.h"
#include "bgi/graphics.h"
#include "pointer/pointer.h"
#include "runtime/settings.h"
#include "xview/xview.h"

namespace {

constexpr const char* no_printer = "none";

// A file of this process's own in the temporary directory; "" when none can be made.
std::string temp_file(const char* stem) {
  std::error_code error;
  std::string path = (std::filesystem::temp_directory_path(error) / stem).string() + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return "";
  close(fd);
  return path;
}

// The message window, titled for what it says here.
void say(const std::string& text) {
  xv_set_title(panel.message_window, print_message_title);
  xv_open(panel.message_window);
  xv_print(panel.message_pane, text.c_str());
}

// The conversation with the print server. Each step runs on a thread of its own and the
// program waits for it at most server_wait: a server that has stopped (SIGSTOP, a hung
// machine) still takes the connection into its socket's backlog and then never answers, and
// CUPS itself would wait a minute, with nothing drawn and no key taken. A step that does not
// end in time is left to finish on its own; it holds the conversation until then, and no
// later step is started, so that a late answer never prints behind the saved picture.
constexpr auto server_wait = std::chrono::seconds(3);
constexpr int connect_wait_ms = 3000;
constexpr const char* no_answer = "NO PRINT SERVER ANSWERED";

struct Conversation {
  std::string server;                 // the client library's settings are per thread: copied
  http_encryption_t encryption{};
  std::string named;                  // the queue asked for, "" the default
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;        // the queue found
  std::string trouble;                // why the queue cannot print now (or, with no queue, why
                                      // the server did not say which), "" none
  PageSize page = page_a4;            // the queue's default paper, landscape
  std::string pdf, title;             // the page to send
  int job = 0;                        // the job's number once sent
  std::string reason;                 // why it was not sent
  ~Conversation() {
    if (dest) cupsFreeDests(1, dest);
    if (http) httpClose(http);
    if (!pdf.empty()) std::remove(pdf.c_str());
  }
};
using Step = void (*)(Conversation&);

// Runs the step on its own thread; false when it has not ended within server_wait. Where no
// thread can be started (the process is out of them) the step runs here, bounded only by the
// client library's own time-outs.
bool within_wait(const std::shared_ptr<Conversation>& c, Step step) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  try {
    std::thread([c, done, step] {
      cupsSetServer(c->server.c_str());
      cupsSetEncryption(c->encryption);
      step(*c);
      done->set_value();
    }).detach();
  } catch (const std::system_error&) {
    step(*c);
    return true;
  }
  return ended.wait_for(server_wait) == std::future_status::ready;
}

cups_dest_t* find_queue(http_t* http, const std::string& named) {
  if (named.empty()) return cupsGetNamedDest(http, nullptr, nullptr);
  const size_t slash = named.find('/');
  const std::string name = named.substr(0, slash);
  const std::string instance = slash == std::string::npos ? "" : named.substr(slash + 1);
  return cupsGetNamedDest(http, name.c_str(), instance.empty() ? nullptr : instance.c_str());
}

// "" when the queue takes and prints jobs; otherwise what stands in the way, with the reason
// the server gives: a stopped queue (cupsdisable) accepts a job and then holds it unprinted,
// so that "sent" would be untrue and the picture would be lost.
std::string queue_trouble(http_t* http, const cups_dest_t* dest) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", dest->name);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
  ipp_t* answer = cupsDoRequest(http, request, "/");
  if (!answer) return cupsLastErrorString();
  ipp_attribute_t* accepting = ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  ipp_attribute_t* state = ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* why = ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT);
  const char* why_text = why ? ippGetString(why, 0, nullptr) : nullptr;
  const std::string because = why_text && *why_text ? std::string(": ") + why_text : "";
  std::string trouble;
  if (accepting && !ippGetBoolean(accepting, 0)) trouble = "NOT ACCEPTING JOBS" + because;
  else if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) trouble = "QUEUE STOPPED" + because;
  ippDelete(answer);
  return trouble;
}

// The queue's default paper as a landscape page; A4 when the queue does not say.
PageSize default_paper(http_t* http, cups_dest_t* dest) {
  cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
  cups_size_t size{};
  const bool known = info && cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) &&
                     size.width > 0 && size.length > 0;
  if (info) cupsFreeDestInfo(info);
  if (!known) return page_a4;
  // The named sizes exactly: a PPD gives A4 in whole points, 0.1 mm off.
  if (std::strstr(size.media, "_a4_")) return page_a4;
  if (std::strstr(size.media, "na_letter_")) return page_letter;
  constexpr double pt_per_hundredth_mm = 72.0 / 2540.0;
  const double a = size.width * pt_per_hundredth_mm, b = size.length * pt_per_hundredth_mm;
  return a > b ? PageSize{a, b} : PageSize{b, a};
}

// The first step: the queue, its state and its paper.
void ask_for_queue(Conversation& c) {
  c.http = httpConnect2(c.server.c_str(), ippPort(), nullptr, AF_UNSPEC, c.encryption, 1, connect_wait_ms, nullptr);
  if (!c.http) return;
  c.dest = find_queue(c.http, c.named);
  if (!c.dest && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) c.trouble = cupsLastErrorString();
  if (c.dest) c.trouble = queue_trouble(c.http, c.dest);
  if (c.dest && c.trouble.empty()) c.page = default_paper(c.http, c.dest);
}

// The second step: the job.
void send_job(Conversation& c) {
  c.job = cupsPrintFile2(c.http, c.dest->name, c.pdf.c_str(), c.title.c_str(), c.dest->num_options, c.dest->options);
  if (c.job <= 0) c.reason = cupsLastErrorString();
}

void save_and_say() {
  std::string reason;
  const std::string saved = graph_save_png(&reason);
  if (saved.empty()) say("GRAPH NOT SAVED:\r\n" + reason + "\r\n");
  else say("GRAPH SAVED AS\r\n" + saved + "\r\n");
}

// The page as a PDF file for the queue, or "" when it cannot be made.
std::string make_page(PageSize size) {
  const std::string pdf = temp_file("sonoprobe-print");
  if (pdf.empty() || print_page_write(pdf, size)) return pdf;
  std::remove(pdf.c_str());
  return "";
}

// What became of the job, for the message window; "" when it was sent.
std::string print_on_queue(const std::string& named) {
  auto c = std::make_shared<Conversation>();
  c->server = cupsServer();
  c->encryption = cupsEncryption();
  c->named = named;
  const std::string silent = std::string(no_answer) + " IN " + std::to_string(server_wait.count()) + " S";
  if (!within_wait(c, ask_for_queue)) return silent;
  if (!c->http) return no_answer;
  if (!c->dest && !c->trouble.empty()) return std::string(no_answer) + ":\r\n" + c->trouble;
  if (!c->dest) return named.empty() ? "NO DEFAULT PRINTER" : "NO PRINTER " + named;
  const std::string queue = c->dest->name;
  if (!c->trouble.empty()) return "NOT PRINTED ON " + queue + ":\r\n" + c->trouble;
  c->pdf = make_page(c->page);
  if (c->pdf.empty()) return "NOT PRINTED ON " + queue + ":\r\nCANNOT MAKE THE PAGE";
  c->title = std::string("Sonoprobe ") + graph.graph_title;
  if (!within_wait(c, send_job)) return silent;
  if (c->job <= 0) return "NOT PRINTED ON " + queue + ":\r\n" + c->reason;
  say("PRINT JOB " + std::to_string(c->job) + " SENT TO\r\n" + queue + "\r\n");
  return "";
}

}  // namespace

void print_graph(View*) {
  xv_set_title(panel.graph_window, graph.graph_title);   // to the front, drawn whole
  if (!xv_ok) return;   // no memory to open it: the toolkit has beeped, there is nothing to print
  ptr_hide();
  if (settings.printer != no_printer) {
    const std::string failure = print_on_queue(settings.printer);
    if (failure.empty()) return;
    say(failure + "\r\n");
  }
  save_and_say();
}
