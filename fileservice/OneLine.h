// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Text as one line of a message, such as a file's name in the reason a
// write failed: control characters (0x00-0x1F, 0x7F) written as \xNN, so
// that a name with a line break in it cannot split the message or forge
// another; every other byte as it is, since a file name is bytes. The
// editor's log and every message of the command-line programs write names
// so.
std::string oneLine(std::string_view text);
