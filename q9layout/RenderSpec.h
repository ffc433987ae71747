// SPDX-License-Identifier: MIT
#pragma once

#include "q9layout/CommandSpec.h"

// The render command, as q9layout's table lists it and q9layout-render, which
// carries it out, reads its command line.
const CommandSpec &renderSpec();

// The largest --scale.
constexpr int RenderMaxScale = 8;
