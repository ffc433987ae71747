#pragma once

// The program's name: the caption of every error box and message box, and
// the beginning of the window's caption while the pointer is over a tile.
inline constexpr char ApplicationTitle[] = "Varnik's Q9 Special Stage Editor";
