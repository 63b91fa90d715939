// A CUPS scheduler of the test's own: cupsd from the system's packages, run in the foreground
// from a private directory with its configuration, spool and logs, listening only on a socket
// in that directory (so that parallel tests and build trees never meet), with print queues
// whose device is a file in the directory. The server is stopped and the directory removed at
// the end.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/test_paths.h"
#include "tests/support/tool_run.h"

constexpr const char* pdf_printer_ppd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"PDFFILE.PPD\"\n"
    "*Manufacturer: \"Sonoprobe tests\"\n*Product: \"(PDF file)\"\n*ModelName: \"PDF file\"\n"
    "*ShortNickName: \"PDF file\"\n*NickName: \"PDF file\"\n*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n"
    "*Throughput: \"1\"\n*cupsFilter: \"application/pdf 0 gziptoany\"\n"
    "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
    "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";

class CupsServer {
 public:
  // Starts the scheduler; false (with the reason in error()) when it does not come up.
  bool start(const std::string& name) {
    dir_ = test_temp_path(name);
    std::filesystem::remove_all(dir_);
    for (const char* sub : {"spool", "cache", "state", "tmp", "log"}) std::filesystem::create_directories(dir_ + "/" + sub);
    write_config();
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir_ + "/cupsd.conf").c_str(), "-s",
            (dir_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return wait_until_listening();
  }

  ~CupsServer() {
    if (pid_ > 0) {
      kill(pid_, SIGCONT);   // a paused scheduler takes SIGTERM only once it runs again
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  const std::string& socket_path() const { return socket_; }
  const std::string& error() const { return error_; }
  std::string device_file(const std::string& queue) const { return dir_ + "/" + queue + ".out"; }

  // A PDF printer on A4 paper (or Letter) whose device is the file device_file(queue), accepting jobs: its
  // driver takes PDF and hands it on unchanged through CUPS's own pass-through filter. (A raw
  // queue would do, but CUPS 2.4 runs no filter for a raw job to a file device and writes
  // nothing.)
  // paper "Letter" makes the queue's default paper US Letter instead of A4.
  bool add_queue(const std::string& queue, const std::string& paper = "A4") {
    const std::string ppd = dir_ + "/" + queue + ".ppd";
    std::string text = pdf_printer_ppd;
    if (paper == "Letter") {
      for (size_t at; (at = text.find("A4")) != std::string::npos;) text.replace(at, 2, "Letter");
      for (size_t at; (at = text.find("595 842")) != std::string::npos;) text.replace(at, 7, "612 792");
    }
    std::ofstream(ppd) << text;
    return admin("lpadmin -h " + shell_quote(socket_) + " -p " + queue + " -v " +
                 shell_quote("file://" + device_file(queue)) + " -P " + shell_quote(ppd) + " -E");
  }
  bool make_default(const std::string& queue) { return admin("lpadmin -h " + shell_quote(socket_) + " -d " + queue); }
  bool reject_jobs(const std::string& queue) { return admin("cupsreject -h " + shell_quote(socket_) + " " + queue); }
  // cupsdisable: the queue still accepts jobs but holds them unprinted, with the reason given.
  bool stop_queue(const std::string& queue, const std::string& reason) {
    return admin("cupsdisable -h " + shell_quote(socket_) + " -r " + shell_quote(reason) + " " + queue);
  }
  // The scheduler stopped (SIGSTOP): its socket still takes connections, but nothing answers.
  void pause() { kill(pid_, SIGSTOP); }
  void resume() { kill(pid_, SIGCONT); }
  std::string log() const { return read_text_file(dir_ + "/log/error_log"); }

 private:
  void write_config() {
    socket_ = dir_ + "/cups.sock";
    std::ofstream(dir_ + "/cupsd.conf")
        << "Listen " << socket_ << "\n"
        << "LogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
        << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(dir_ + "/cups-files.conf")
        << "ServerRoot " << dir_ << "\nRequestRoot " << dir_ << "/spool\nCacheDir " << dir_
        << "/cache\nStateDir " << dir_ << "/state\nTempDir " << dir_ << "/tmp\nErrorLog " << dir_
        << "/log/error_log\nAccessLog " << dir_ << "/log/access_log\nPageLog " << dir_
        << "/log/page_log\nPrintcap " << dir_ << "/printcap\nFileDevice Yes\n"
        << "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
  }

  // The scheduler takes a moment to read its configuration; it is ready when its socket takes a
  // connection. Gives up after 20 s.
  bool wait_until_listening() {
    for (int attempt = 0; attempt < 400; ++attempt) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        error_ = "cupsd ended at start: " + log();
        return false;
      }
      if (connects()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "cupsd did not listen on " + socket_ + ": " + log();
    return false;
  }

  bool connects() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
  }

  bool admin(const std::string& command) {
    const std::string out = dir_ + "/admin.out";
    if (std::system((command + " >" + shell_quote(out) + " 2>&1").c_str()) == 0) return true;
    error_ = command + ": " + read_text_file(out);
    return false;
  }

  std::string dir_, socket_, error_;
  pid_t pid_ = -1;
};
