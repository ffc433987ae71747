// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// The labels of the object codes as the window's design lists them, taken
// from it at build time: for the programs without a window, which name codes
// with the very texts the window shows.
namespace ObjectLabels {

// The label of an object code (0 to 255) as the window's hidden lookup list
// names it, which is the label the hover caption shows: the list's entry at
// the code's position, and the empty text for a code beyond its last entry.
std::string_view lookup(int code);

// How many codes the lookup list names, from code 0 on.
int lookupCount();

// The label of an object code as the picker names it: the picker's entry at
// the code's position, and the empty text for a code beyond its last entry.
std::string_view picker(int code);

// How many codes the picker names, from code 0 on.
int pickerCount();

} // namespace ObjectLabels
