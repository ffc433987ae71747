// SPDX-License-Identifier: MIT
#pragma once

class Exception;
class QString;
class QWidget;

// Shows the error box: modal, with a stop icon, the error's message and one
// OK button. Returns when the user has closed it.
void ShowException(const Exception &error, QWidget *parent = nullptr);

// Shows a message box without icon, centred on the screen, with one OK
// button. Returns when the user has closed it.
//
// On Wayland both boxes are attached to the window of parent, or to the
// application's active window when no parent is given, while that window is
// shown, so that the compositor places them over it.
void ShowMessage(const QString &text, QWidget *parent = nullptr);
