// SPDX-License-Identifier: MIT
#pragma once

class Exception;
class QString;

// Shows the error box: modal, with a stop icon, the error's message and one
// OK button. Returns when the user has closed it.
void ShowException(const Exception &error);

// Shows a message box without icon, centred on the screen, with one OK
// button; on Wayland both boxes are attached to the shown main window, so
// that the compositor places them over it. Returns when the user has closed
// it.
void ShowMessage(const QString &text);
