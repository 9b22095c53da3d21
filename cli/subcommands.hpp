// The subcommands of lindhard-rpa, one file each: setup_<name> adds the
// subcommand to the app with its options and the callback that runs it.
#pragma once

#include <CLI/CLI.hpp>

namespace lindhard::cli {

void setup_bubble(CLI::App& app);
void setup_grid(CLI::App& app);
void setup_instability(CLI::App& app);
void setup_ordering_temperature(CLI::App& app);
void setup_pade(CLI::App& app);

}  // namespace lindhard::cli
