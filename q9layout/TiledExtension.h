// SPDX-License-Identifier: MIT
#pragma once

#include "q9layout/CommandLine.h"

// "q9layout tiled-extension [FOLDER]": puts Tiled's extension for layouts and
// its tileset, from tiled/ beside this program or else in its install's data
// folder, into the folder q9layout/ of Tiled's extensions folder (FOLDER,
// else the one Tiled reads on Linux: $XDG_CONFIG_HOME/tiled/extensions, by
// default ~/.config/...). Takes the command line read by its row of the
// command table; returns the exit status.
int tiledExtensionCommand(const ParsedCommandLine &parsed);
