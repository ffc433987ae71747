// SPDX-License-Identifier: MIT
#pragma once

class QObject;

// Takes object and the widgets inside it out of what screen readers see: Qt
// then sends none of their accessibility events and no reader can reach them.
// For a widget that is never shown but whose state changes all the time.
void hideFromScreenReaders(QObject *object);
