// A program of this project run as its users run it: a separate process whose
// standard output, standard error and exit status the test reads.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace lindhard::test {

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;  // as waitpid reports it
  [[nodiscard]] int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// `redirection` is shell syntax applied to the program's standard output.
inline ProgramRun run_program(const std::string& program, const std::string& arguments,
                              const std::string& redirection = "") {
  // ctest runs the tests of one program as parallel processes: each gets its own file.
  const std::string err_path = ::testing::TempDir() + "lindhard_stderr_" + std::to_string(getpid()) + ".txt";
  const std::string command = program + " " + arguments + " " + redirection + " 2>" + err_path;
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  run.status = pclose(pipe);
  std::ifstream err(err_path);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  std::remove(err_path.c_str());
  return run;
}

}  // namespace lindhard::test
