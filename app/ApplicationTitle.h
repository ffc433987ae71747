// SPDX-License-Identifier: MIT
#pragma once

// The program's name: the caption of every error box and message box, and
// the beginning of the window's caption while the pointer is over a tile.
inline constexpr char ApplicationTitle[] = "Varnik's Q9 Special Stage Editor";

// The program's name for the desktop, as the application's name: the class of
// its windows on X11 (WM_CLASS) and its application id on Wayland, matched to
// q9editor.desktop. It is never shown as a caption.
inline constexpr char ApplicationName[] = "q9editor";
