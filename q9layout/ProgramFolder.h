// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The folder of this program's real file, links resolved, without a separator
// at its end; its bytes as the file system has them, which need not be text
// in any encoding. Empty, with errno set, when the system does not tell it.
// q9layout finds q9layout-render and Tiled's extension there, and
// q9layout-render the pictures.
std::string programFolder();
