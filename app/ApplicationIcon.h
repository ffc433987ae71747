// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

// The program's icon in every size it is drawn at, from 16 to 256 pixels, so
// that a task bar, a dock or a window switcher picks a picture of its own
// size instead of scaling the 32-pixel one.
QIcon applicationIcon();
