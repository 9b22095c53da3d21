// Where lindhard-rpa's --output goes and what stops a run early, seen as its
// users see them: the program runs as a process (spawned without a shell, so
// that an empty argument stays empty and a signal reaches the program itself)
// on every kind of destination, and the files left behind are inspected.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <lindhard/config.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/parametric.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using complex = std::complex<double>;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of this test's own, empty, removed afterwards.
struct Folder {
  fs::path path;
  explicit Folder(const std::string& name)
      : path(fs::path(::testing::TempDir()) / ("lindhard_rpa_" + name + "_" + std::to_string(getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() { fs::remove_all(path); }
};

// The program started with these arguments, standard output and error into
// files; the signals it could inherit as ignored are reset to their defaults.
struct Process {
  pid_t pid = -1;
  fs::path out, err;
  int status = -1;

  Process(const std::vector<std::string>& arguments, const fs::path& folder) : out(folder / "stdout"), err(folder / "stderr") {
    std::vector<char*> argv{const_cast<char*>(LINDHARD_RPA_PROGRAM)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid, LINDHARD_RPA_PROGRAM, &files, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (pid > 0 && status == -1) {
      kill(pid, SIGKILL);
      wait();
    }
  }

  bool exited() {
    if (status == -1 && waitpid(pid, &status, WNOHANG) != pid) status = -1;
    return status != -1;
  }
  void wait() {
    if (status == -1) waitpid(pid, &status, 0);
  }
  [[nodiscard]] int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  [[nodiscard]] std::string output() const { return contents(out); }
  [[nodiscard]] std::string error() const { return contents(err); }
};

struct Finished {
  int exit_code;
  std::string out, err;
};

Finished run_program(const std::vector<std::string>& arguments) {
  const Folder folder("run");
  Process process(arguments, folder.path);
  process.wait();
  return {process.exit_code(), process.output(), process.error()};
}

// The file without its "# command:" line, which differs with --output.
std::string without_command(const std::string& text) {
  std::string kept;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# command:", 0) != 0) kept += line + "\n";
  }
  return kept;
}

std::vector<std::string> partial_files(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".partial-") != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

const std::vector<std::string> instability = {"instability", "-L", "6", "--beta", "2.5"};

// A regular file is replaced (keeping its permissions), a missing one created,
// a link followed to its end, which is replaced while every link stays the
// link it was; "-" is standard output. No temporary file is left anywhere.
TEST(CliOutput, ReplacesTheFileAtTheEndOfTheLinksAndKeepsTheLinks) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> setup;  // returns what --output is given
    const char* written;                                 // the file that must hold the CSV, "" for standard output
    std::vector<std::pair<const char*, const char*>> links;  // that stay links to these targets
  };
  const auto old_file = [](const fs::path& path) {
    std::ofstream(path) << "old\n";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  };
  const Case cases[] = {
      {"regular file", [&](const fs::path& f) { old_file(f / "chi.csv"); return (f / "chi.csv").string(); },
       "chi.csv", {}},
      {"missing path", [](const fs::path& f) { return (f / "new.csv").string(); }, "new.csv", {}},
      {"symbolic link",
       [&](const fs::path& f) {
         old_file(f / "target.csv");
         fs::create_symlink("target.csv", f / "link.csv");
         return (f / "link.csv").string();
       },
       "target.csv", {{"link.csv", "target.csv"}}},
      {"chain of relative links across folders",
       [&](const fs::path& f) {
         fs::create_directories(f / "a");
         fs::create_directories(f / "b");
         old_file(f / "b" / "end.csv");
         fs::create_symlink("../b/end.csv", f / "a" / "middle");
         fs::create_symlink("a/middle", f / "first.csv");
         return (f / "first.csv").string();
       },
       "b/end.csv", {{"first.csv", "a/middle"}, {"a/middle", "../b/end.csv"}}},
      {"dangling link", [](const fs::path& f) {
         fs::create_symlink("made.csv", f / "link.csv");
         return (f / "link.csv").string();
       },
       "made.csv", {{"link.csv", "made.csv"}}},
      {"standard output", [](const fs::path&) { return std::string("-"); }, "", {}},
  };
  const Finished shown = run_program(instability);
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder folder("output");
    const fs::path files = folder.path / "files";
    fs::create_directories(files);
    const bool existed = fs::exists(files / c.written) && *c.written != '\0';
    std::vector<std::string> arguments = instability;
    arguments.insert(arguments.end(), {"-o", c.setup(files)});
    Process process(arguments, folder.path);
    process.wait();
    ASSERT_EQ(process.exit_code(), 0) << process.error();
    EXPECT_EQ(process.error(), "");
    if (*c.written == '\0') {
      EXPECT_EQ(without_command(process.output()), without_command(shown.out));
    } else {
      EXPECT_EQ(process.output(), "");
      const fs::path written = files / c.written;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
      EXPECT_EQ(without_command(contents(written)), without_command(shown.out));
      if (existed) {
        EXPECT_EQ(fs::status(written).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      }
    }
    for (const auto& [link, target] : c.links) {
      ASSERT_TRUE(fs::is_symlink(files / link)) << link;
      EXPECT_EQ(fs::read_symlink(files / link), fs::path(target)) << link;
    }
    EXPECT_EQ(partial_files(folder.path), std::vector<std::string>{});
  }
}

// A write-protected file (mode 0444, which root may write too, and through a
// link) is refused with status 2 and left as it was, as mv and cp ask first;
// --force replaces it, keeping its permissions.
TEST(CliOutput, AWriteProtectedFileIsReplacedOnlyWithForce) {
  const Finished shown = run_program(instability);
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  for (const bool through_link : {false, true}) {
    SCOPED_TRACE(through_link ? "through a link" : "the file");
    const Folder folder("protected");
    const fs::path file = folder.path / "results.csv";
    std::ofstream(file) << "old\n";
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::path given = file;
    if (through_link) {
      given = folder.path / "link.csv";
      fs::create_symlink("results.csv", given);
    }
    std::vector<std::string> arguments = instability;
    arguments.insert(arguments.end(), {"-o", given.string()});
    const Finished refused = run_program(arguments);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.err, "lindhard-rpa: --output: " + given.string() + " is write-protected; give --force to "
                           "replace it\n");
    EXPECT_EQ(contents(file), "old\n");
    arguments.push_back("--force");
    const Finished forced = run_program(arguments);
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(without_command(contents(file)), without_command(shown.out));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(partial_files(folder.path), std::vector<std::string>{});
  }
}

// A FIFO is written in place: its reader gets the CSV and it stays a FIFO.
TEST(CliOutput, WritesIntoAFifoForItsReader) {
  const Folder folder("fifo");
  const fs::path fifo = folder.path / "pipe.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open without waiting for the writer, then read until it has closed its
  // end and exited.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::vector<std::string> arguments = instability;
  arguments.insert(arguments.end(), {"-o", fifo.string()});
  Process process(arguments, folder.path);
  std::string received;
  for (bool done = false; !done;) {
    done = process.exited();  // a read after the exit takes what is left
    char buffer[4096];
    for (ssize_t got = 0; (got = read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(got));
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(fd);
  ASSERT_EQ(process.exit_code(), 0) << process.error();
  EXPECT_EQ(without_command(received), without_command(run_program(instability).out));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(partial_files(folder.path), std::vector<std::string>{});
}

// A device is written in place: /dev/full refuses the bytes, the run exits 1
// with one line naming it, and the device is still the device.
TEST(CliOutput, AFullDeviceExitsOneAndStaysADevice) {
  struct stat before {};
  if (stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode)) GTEST_SKIP() << "no /dev/full";
  const Finished full = run_program({"instability", "-o", "/dev/full"});
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.err.find('\n'), full.err.size() - 1) << full.err;
  EXPECT_NE(full.err.find("--output"), std::string::npos) << full.err;
  EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
  struct stat after {};
  ASSERT_EQ(stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
}

// SIGINT and SIGTERM in the middle of a run remove the temporary file and
// end the program by the signal (128 + its number in a shell); what was at
// the path stays.
TEST(CliOutput, AnInterruptedRunLeavesNoPartialFile) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    const Folder folder("signal");
    const fs::path target = folder.path / "chi.csv";
    std::ofstream(target) << "old\n";
    Process process({"grid", "-L", "256", "--matsubara", "0,1,2,3", "-o", target.string()}, folder.path);
    // Until the temporary file exists (or the program has stopped).
    while (partial_files(folder.path).empty() && !process.exited()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(process.exited()) << process.error();
    ASSERT_EQ(kill(process.pid, signal_number), 0);
    process.wait();
    EXPECT_TRUE(WIFSIGNALED(process.status)) << process.status;
    EXPECT_EQ(WIFSIGNALED(process.status) ? WTERMSIG(process.status) : 0, signal_number);
    EXPECT_EQ(contents(target), "old\n");
    EXPECT_EQ(partial_files(folder.path), std::vector<std::string>{});
  }
}

// Bad input that only these rules catch: exit 2, one line on standard error
// naming the option (or subcommand) and the value as typed, nothing on
// standard output. An option the subcommand would ignore is refused.
TEST(CliOutput, RefusedInputExitsTwoNamingTheOptionAndTheValue) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<const char*> named;
    const char* absent = nullptr;
  };
  const Case cases[] = {
      {{"grid", "-o", ""}, {"--output", "''"}},
      {{"grid", "-L", "4", "--beta", "1e300", "--density", "0.3"}, {"--density", "0.3", "1e+300"}, "0.2999"},
      {{"ordering-temperature", "--beta", "2"}, {"ordering-temperature", "--beta 2"}},
      {{"pade", "-U", "-3"}, {"pade", "-U -3"}},
      {{"pade", "--threads=2"}, {"pade", "--threads=2"}},
      {{"instability", "--degenerate", "drop"}, {"instability", "--degenerate drop"}},
      {{"gird", "-L", "4"}, {"'gird'", "did you mean 'grid'"}},
      {{"ordering-temprature"}, {"'ordering-temprature'", "did you mean 'ordering-temperature'"}},
      {{"instabilty", "--beta", "2"}, {"did you mean 'instability'"}},
      {{"pad"}, {"did you mean 'pade'"}},
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const auto& argument : c.arguments) typed += "[" + argument + "]";
    SCOPED_TRACE(typed);
    const Finished refused = run_program(c.arguments);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, "");
    ASSERT_FALSE(refused.err.empty());
    EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
    for (const char* word : c.named) EXPECT_NE(refused.err.find(word), std::string::npos) << word << ": " << refused.err;
    if (c.absent != nullptr) {
      EXPECT_EQ(refused.err.find(c.absent), std::string::npos) << refused.err;
    }
  }
}

// --help shows exactly the options a subcommand uses.
TEST(CliOutput, HelpShowsOnlyTheOptionsUsed) {
  struct Case {
    const char* subcommand;
    std::vector<const char*> shown, absent;
  };
  const Case cases[] = {
      {"grid", {"--beta", "--hubbard-u", "--threads", "--degenerate"}, {}},
      {"instability", {"--beta", "--hubbard-u", "--threads"}, {"--degenerate"}},
      {"ordering-temperature", {"--hubbard-u", "--threads", "--t-min"}, {"--beta", "--degenerate"}},
      {"pade", {"--beta", "--fit-points"}, {"--hubbard-u", "--threads", "--degenerate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subcommand);
    const Finished help = run_program({c.subcommand, "--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* option : c.shown) EXPECT_NE(help.out.find(option), std::string::npos) << option;
    for (const char* option : c.absent) EXPECT_EQ(help.out.find(option), std::string::npos) << option;
  }
}

// The rows past the instability are marked: on the static rows where
// U chi0 >= 1 (chi_s) or -U chi0 >= 1 (chi_c, U < 0), and only there. U lies
// between the smallest and the largest 1/chi0(q, 0), so both kinds of row
// occur; the dynamic rows, with the same chi0 scale, are never marked.
TEST(CliOutput, MarksTheStaticRowsPastTheInstability) {
  const lindhard::ModelParameters base{6, 4.0, 0.0, -1.0, -0.2, 0.0, 0.0};
  const complex zero(0.0, 0.0);
  lindhard::GridOptions options;
  const auto chi0 = lindhard::susceptibility_grid(band_model(base), std::span(&zero, 1), lindhard::Response::bare, options);
  double low = INFINITY, high = 0.0;
  for (const complex value : chi0) {
    low = std::min(low, value.real());
    high = std::max(high, value.real());
  }
  const double u = 2.0 / (low + high);  // 1/high < u < 1/low
  for (const double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    const Finished grid = run_program({"grid", "-L", "6", "--beta", "4", "--energy-offset", "0", "--next-hopping", "-0.2", "-U",
                          std::to_string(sign * u), "--matsubara", "0,1", "--omega", "0"});
    ASSERT_EQ(grid.exit_code, 0) << grid.err;
    std::istringstream in(grid.out);
    std::string line;
    std::getline(in, line);
    ASSERT_EQ(line.substr(line.rfind(',') + 1), "unstable");
    int marked = 0, stable_static = 0;
    while (std::getline(in, line)) {
      if (line.rfind('#', 0) == 0) continue;
      std::vector<std::string> fields;
      std::istringstream row(line);
      for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
      ASSERT_EQ(fields.size(), 15u) << line;
      const bool static_row = fields[2] == "0" && fields[3] == "0";
      const double u_chi0 = std::strtod(fields[8].c_str(), nullptr) * std::strtod(std::to_string(sign * u).c_str(), nullptr);
      const bool expected = static_row && std::abs(u_chi0) >= 1.0;
      EXPECT_EQ(fields[14], expected ? "1" : "0") << line;
      marked += expected;
      stable_static += static_row && !expected;
    }
    EXPECT_GT(marked, 0);
    EXPECT_GT(stable_static, 0);
  }
  // instability's one row: U on either side of U_c.
  for (const auto& [interaction, unstable] : {std::pair{"2", "0"}, {"3", "1"}}) {
    const Finished found = run_program({"instability", "--energy-offset", "0", "--beta", "3", "-U", interaction});
    ASSERT_EQ(found.exit_code, 0) << found.err;
    const std::string last = found.out.substr(found.out.rfind('\n', found.out.size() - 2) + 1);
    EXPECT_EQ(last.substr(last.rfind(',') + 1), std::string(unstable) + "\n") << found.out;
  }
}

}  // namespace

namespace {

// Every subcommand writes HDF5 where the build has the HDF5 C library (a file
// with HDF5's signature, no partial file beside it), and refuses it with one
// line and status 2, before any work and leaving nothing, where it has not;
// a device cannot take HDF5 either way.
TEST(CliOutput, Hdf5IsWrittenWhereTheBuildHasItAndRefusedWhereNot) {
  const Folder folder("hdf5");
  const std::vector<std::vector<std::string>> commands = {
      {"grid", "-L", "4"},          {"instability", "-L", "4"}, {"ordering-temperature", "-L", "4", "-U", "3"},
      {"pade", "-L", "4", "--points", "3"}, {"bubble", "-L", "4"},  {"tpsc", "-L", "4", "-U", "1"}};
  for (std::vector<std::string> arguments : commands) {
    SCOPED_TRACE(arguments.front());
    const fs::path file = folder.path / (arguments.front() + ".h5");
    arguments.insert(arguments.end(), {"-o", file.string()});
    const Finished run = run_program(arguments);
    if (LINDHARD_HAS_HDF5) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(contents(file).substr(0, 8), std::string("\x89HDF\r\n\x1a\n", 8));
    } else {
      EXPECT_EQ(run.exit_code, 2);
      EXPECT_NE(run.err.find("this build writes no HDF5"), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
      EXPECT_FALSE(fs::exists(file));
    }
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path)) ++entries;
  EXPECT_EQ(entries, LINDHARD_HAS_HDF5 ? commands.size() : 0u);  // no temporary left behind
  const fs::path device = folder.path / "device.h5";
  fs::create_symlink("/dev/full", device);
  const Finished to_device = run_program({"instability", "-L", "4", "-o", device.string()});
  EXPECT_EQ(to_device.exit_code, 2) << to_device.err;
}

}  // namespace
