// lindhard-rpa: the parametric model's studies from the command line. Every
// result is a CSV table whose '#' header records the program's version, the
// command, every model parameter and the conventions, so that a file says how
// it was made. Exit status: 0 on success, 2 for bad input (one line naming the
// option and the value), 1 when the output could not be written.
//
// Each subcommand lives in a file of its own (subcommands.hpp) and runs from
// its CLI11 callback; this file builds the app and maps errors to exit codes.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "options.hpp"
#include "output.hpp"
#include "subcommands.hpp"

namespace lindhard::cli {
namespace {

int run(int argc, char** argv) {
  CLI::App app{
      "Studies of the one-band Hubbard model's RPA response on the L x L square lattice: CSV tables "
      "with a '#' header recording how they were made.",
      "lindhard-rpa"};
  // Before the subcommands: they take their option defaults from here.
  app.option_defaults()->always_capture_default();
  app.set_version_flag("--version", std::string("lindhard-rpa ") + LINDHARD_VERSION);
  app.require_subcommand(1);
  setup_grid(app);
  setup_instability(app);
  setup_ordering_temperature(app);
  setup_pade(app);

  record_command_line(argc, argv);
  try {
    app.parse(argc, argv);  // runs the chosen subcommand's callback
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    throw UsageError(error.what());
  }
  return 0;
}

}  // namespace
}  // namespace lindhard::cli

int main(int argc, char** argv) {
  using namespace lindhard::cli;
  try {
    return run(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "lindhard-rpa: %s\n", one_line(error.what()).c_str());
    return 2;
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "lindhard-rpa: %s\n", one_line(error.what()).c_str());
    return 2;
  } catch (const WriteError& error) {
    std::fprintf(stderr, "lindhard-rpa: %s\n", one_line(error.what()).c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lindhard-rpa: %s\n", one_line(error.what()).c_str());
    return 1;
  }
}
