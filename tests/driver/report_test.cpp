// The report program is run as its users run it: a separate process whose
// standard output, standard error and exit status are all checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.hpp"

namespace {

struct ReportRun {
  std::vector<std::string> lines;
  std::string stdout_text;
  std::string stderr_text;
  int status = -1;
};

// `redirection` is shell syntax applied to the program's standard output.
ReportRun run_report(const std::string& arguments, const std::string& redirection = "") {
  const lindhard::test::ProgramRun program = lindhard::test::run_program(LINDHARD_REPORT_PROGRAM, arguments, redirection);
  ReportRun run;
  run.stdout_text = program.out;
  run.stderr_text = program.err;
  run.status = program.status;
  std::istringstream lines(run.stdout_text);
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  return run;
}

// Splits "(re,im)" into its two printed numbers.
bool split_complex(const std::string& text, std::string& re, std::string& im) {
  if (text.size() < 5 || text.front() != '(' || text.back() != ')') return false;
  const auto comma = text.find(',');
  if (comma == std::string::npos) return false;
  re = text.substr(1, comma - 1);
  im = text.substr(comma + 1, text.size() - comma - 2);
  return !re.empty() && !im.empty() && re.find(' ') == std::string::npos && im.find(' ') == std::string::npos;
}

bool is_residue(const std::string& number) { return std::abs(std::strtod(number.c_str(), nullptr)) < 1e-15; }

TEST(Report, PrintsTheFourteenLines) {
  const ReportRun run = run_report("");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.stderr_text, "");
  ASSERT_EQ(run.lines.size(), 14u) << run.stdout_text;
  ASSERT_EQ(run.stdout_text.back(), '\n');

  // Real parts of chi0 on the four frequencies; their imaginary parts vanish
  // in exact arithmetic at q = (pi, pi).
  const char* chi0[] = {"0.0312544", "0.0101311", "0.00445711", "0.00242931"};
  // The coefficients a1..a3 are purely imaginary up to the same residue.
  const char* coefficient[] = {"-0.331839", "0.0487676", "-0.0471191"};
  std::string re;
  std::string im;
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    for (const int line : {n, n + 10}) {
      ASSERT_TRUE(split_complex(run.lines[line], re, im)) << run.lines[line];
      EXPECT_EQ(re, chi0[n]);
      EXPECT_TRUE(is_residue(im)) << run.lines[line];
    }
  }
  EXPECT_EQ(run.lines[4], " ");
  EXPECT_EQ(run.lines[9], " ");
  // a0 is chi0 itself, and the fraction returns it exactly at z0.
  EXPECT_EQ(run.lines[5], run.lines[0]);
  EXPECT_EQ(run.lines[10], run.lines[0]);
  for (int p = 1; p < 4; ++p) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(split_complex(run.lines[5 + p], re, im)) << run.lines[5 + p];
    EXPECT_TRUE(is_residue(re)) << run.lines[5 + p];
    EXPECT_EQ(im, coefficient[p - 1]);
  }
}

TEST(Report, IgnoresItsArguments) {
  const ReportRun plain = run_report("");
  const ReportRun with_arguments = run_report("--help -v 42 'x y'");
  EXPECT_EQ(with_arguments.stdout_text, plain.stdout_text);
  EXPECT_EQ(with_arguments.stderr_text, "");
  ASSERT_TRUE(WIFEXITED(with_arguments.status));
  EXPECT_EQ(WEXITSTATUS(with_arguments.status), 0);
}

// A report that never reached its reader must not end with status 0: the
// program says so in one line on standard error and exits with status 1.
TEST(Report, AFailedWriteIsReportedAndExitsOne) {
  struct Case {
    const char* name;
    const char* redirection;
  };
  const Case cases[] = {
      {"full device", ">/dev/full"},
      {"closed standard output", ">&-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.redirection).find("/dev/full") != std::string::npos && !std::ifstream("/dev/full")) {
      continue;  // not every system has a full device
    }
    const ReportRun run = run_report("", c.redirection);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(run.stdout_text, "");
    ASSERT_FALSE(run.stderr_text.empty());
    EXPECT_EQ(run.stderr_text.find('\n'), run.stderr_text.size() - 1) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("standard output"), std::string::npos) << run.stderr_text;
  }
}

}  // namespace
