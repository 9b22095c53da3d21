// lindhard-rpa: the parametric model's studies from the command line. Every
// result is a CSV table whose '#' header records the program's version, the
// command, every model parameter and the conventions, so that a file says how
// it was made. Exit status: 0 on success, 2 for bad input (one line naming the
// option and the value), 1 when the output could not be written.
//
// Each subcommand lives in a file of its own (subcommands.hpp) and runs from
// its CLI11 callback; this file builds the app and maps errors to exit codes.
#include <CLI/CLI.hpp>

#include <lindhard/model/grid.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "options.hpp"
#include "output.hpp"
#include "ranks.hpp"
#include "subcommands.hpp"

namespace lindhard::cli {
namespace {

// Levenshtein's distance: the edits that turn one word into the other.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// CLI11 would only say that a subcommand is required: a mistyped one is named
// with the nearest there is.
void refuse_unknown_subcommand(CLI::App& app, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return;
  const std::string word = argv[1];
  std::string nearest;
  std::size_t best = std::string::npos;
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == word) return;
    const std::size_t distance = edit_distance(word, command->get_name());
    if (distance < best) {
      best = distance;
      nearest = command->get_name();
    }
  }
  throw UsageError("'" + word + "' is not a subcommand; did you mean '" + nearest + "'?");
}

// CLI11 lists what it did not expect, values first; an option of another
// subcommand (ordering-temperature --beta, pade -U) is named with the
// subcommand that refuses it, since there it would do nothing.
std::string refused_options(CLI::App& app, int argc, char** argv, const CLI::ParseError& error) {
  const auto chosen = app.get_subcommands();
  if (chosen.empty()) return error.what();
  const CLI::App& command = *chosen.front();
  // A word that is not an option: negative numbers are values.
  const auto value = [](const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return word.size() < 2 || word[0] != '-' || *end == '\0';
  };
  std::string refused;
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    const std::string name = word.substr(0, word.find('='));
    if (value(word) || command.get_option_no_throw(name) != nullptr || name == "-h" || name == "--help") continue;
    const bool value_follows = name == word && i + 1 < argc && value(argv[i + 1]);
    refused += (refused.empty() ? "" : ", ") + word + (value_follows ? std::string(" ") + argv[i + 1] : "");
  }
  if (refused.empty()) return error.what();
  return command.get_name() + " does not take " + refused + " (see " + command.get_name() + " --help)";
}

int run(int argc, char** argv) {
  CLI::App app{
      "Studies of the one-band Hubbard model's RPA response on the L x L square lattice or any one-band lattice "
      "(--band): CSV tables with a '#' header recording how they were made.",
      "lindhard-rpa"};
  // Before the subcommands: they take their option defaults from here.
  app.option_defaults()->always_capture_default();
  app.set_version_flag("--version", std::string("lindhard-rpa ") + LINDHARD_VERSION);
  app.require_subcommand(1);
  setup_grid(app);
  setup_instability(app);
  setup_ordering_temperature(app);
  setup_pade(app);
  setup_bubble(app);
  setup_tpsc(app);

  record_command_line(argc, argv);
  refuse_unknown_subcommand(app, argc, argv);
  try {
    app.parse(argc, argv);  // runs the chosen subcommand's callback
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
      throw UsageError(refused_options(app, argc, argv, error));
    }
    throw UsageError(error.what());
  }
  return 0;
}

}  // namespace
}  // namespace lindhard::cli

int main(int argc, char** argv) {
  using namespace lindhard::cli;
  // Under mpirun every rank meets the same error (or hears of another's):
  // rank 0 alone says it, and every rank exits non-zero.
  ranks::Session session(argc, argv);
  auto fail = [](int status, const std::exception& error) {
    if (ranks::root()) std::fprintf(stderr, "lindhard-rpa: %s\n", one_line(error.what()).c_str());
    return status;
  };
  try {
    return run(argc, argv);
  } catch (const ranks::OtherRankFailed&) {
    return 1;
  } catch (const UsageError& error) {
    return fail(2, error);
  } catch (const std::invalid_argument& error) {
    return fail(2, error);
  } catch (const lindhard::ResultTooLarge& error) {
    return fail(2, error);  // refused before any work: too large for this machine, with the sizes
  } catch (const WriteError& error) {
    return fail(1, error);
  } catch (const std::exception& error) {
    return fail(1, error);
  }
}
