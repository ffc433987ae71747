// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// The label of an object code (0 to 255) as the window's hidden lookup list
// names it, which is the label the hover caption shows: the list's entry at
// the code's position, and the empty text for a code beyond its last entry.
std::string_view lookupLabel(int code);

// How many codes the lookup list names, from code 0 on.
int lookupLabelCount();

// The label of an object code as the picker names it: the picker's entry at
// the code's position, and the empty text for a code beyond its last entry.
std::string_view pickerLabel(int code);

// How many codes the picker names, from code 0 on.
int pickerLabelCount();
