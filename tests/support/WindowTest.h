// SPDX-License-Identifier: MIT
#pragma once

// The frame of every test that builds the real window: the set-up of the test
// program, the beginning and end of each case under a ModalGuard, the menu
// commands, a window opened on a layout in a temporary folder of its own, and
// a folder of pictures to break.

#include "tests/support/ModalDriver.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QAction;
class TForm1;

namespace WindowTest {

// Once for a window test program: every box takes the program's caption, and
// the file dialogs keep their last folder in settings of the tests' own
// instead of the user's.
void initWindowTests();
// Each case begins as the program does, with an empty store, and under a new
// guard; it ends with the checks that every answer it queued was taken and
// that no box it did not answer stayed open.
void beginCase(std::optional<ModalDriver::ModalGuard> &guard);
void endCase(std::optional<ModalDriver::ModalGuard> &guard);

// The menu command of that name, or null (with a warning) when the window has
// none or it is disabled.
QAction *enabledAction(TForm1 *form, const char *name);

// The temporary folder by its canonical path, as the window names its files.
QString canonicalPath(const QTemporaryDir &dir);

// A temporary folder of its own, files put into it, and the window opened on
// one of them as the user picks it in the open dialog, with its File
// commands. Every step returns false and says why in failure() when it goes
// wrong, for QVERIFY2.
class LayoutWindow
{
public:
    LayoutWindow();

    // The folder by its canonical path, and the path of a name in it.
    const QString &folder() const { return m_folder; }
    QString pathOf(const QString &name) const;

    // Writes bytes into the file name in the folder.
    bool put(const QString &name, const QByteArray &bytes);
    // Opens the window on name (a file or not) in the folder; shown when asked.
    bool open(const QString &name, bool shown = false);
    // put, then open.
    bool openOn(const QString &name, const QByteArray &bytes, bool shown = false);

    const QString &failure() const { return m_failure; }

    std::unique_ptr<TForm1> form;
    QAction *save = nullptr;
    QAction *saveAs = nullptr;
    QAction *exit = nullptr;

private:
    bool fail(const QString &why);

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_failure;
};

// A temporary folder holding a copy of the 21 pictures of the program's
// folder, to be removed or replaced one by one, for a window built on it
// (createForm's pictureFolder).
class PictureFolder
{
public:
    PictureFolder();

    // Whether the folder is ready; failure() says why not.
    bool ready() const { return m_failure.isEmpty(); }
    const QString &failure() const { return m_failure; }

    // The folder by its canonical path, and a name in it.
    const QString &folder() const { return m_folder; }
    QString pathOf(const QString &name) const;

    bool remove(const QString &name);
    // Replaces the file name with bytes.
    bool put(const QString &name, const QByteArray &bytes);

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_failure;
};

} // namespace WindowTest
