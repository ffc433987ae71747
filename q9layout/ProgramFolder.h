// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// This program's real file, links resolved; its bytes as the file system has
// them, which need not be text in any encoding. Empty, with errno set, when
// the system does not tell it. Tiled's extension keeps it, to write layouts
// through this very program.
std::string programPath();

// The folder of programPath(), without a separator at its end. q9layout finds
// q9layout-render and Tiled's extension there, and q9layout-render the
// pictures.
std::string programFolder();
