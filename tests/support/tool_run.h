// Runs one of the built command-line tools the way a user does, through the shell, and keeps its
// exit status, standard output and standard error. The built programs' paths and the file
// reading are program_run.h's, which runs a program as its own process under limits.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/test_paths.h"

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// A whole file's bytes ("" when it cannot be read): the one reader of the run helpers.
inline std::string read_text_file(const std::string& path) { return program_run::read_all(path); }

inline std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command line with its standard output (unless the line sends it elsewhere) and
// error kept.
inline ToolRun run_command(const std::string& command_line, const std::string& stdout_to = "") {
  const std::string out = test_temp_path("command-stdout"), err = test_temp_path("command-stderr");
  const std::string command = command_line + " >" + shell_quote(stdout_to.empty() ? out : stdout_to) +
                              " 2>" + shell_quote(err);
  ToolRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_text_file(out);
  run.err = read_text_file(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

// One of the built tools; args are put on the command line as they are (quote them with
// shell_quote). stdout_to, when given, is where standard output goes instead (run.out is then
// empty).
inline ToolRun run_tool(const std::string& tool, const std::string& args, const std::string& stdout_to = "") {
  return run_command(shell_quote(program_run::program_path(tool)) + " " + args, stdout_to);
}
