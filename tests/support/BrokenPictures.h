// SPDX-License-Identifier: MIT
#pragma once

// The window loads its tile pictures from its program's folder, so a window
// with broken pictures is built in a copy of the test program: the parent
// case copies the program and the build's pictures into a temporary folder,
// breaks the pictures it means to, and runs one test function of the copy,
// which builds the window there and checks what it shows. What the parent
// wants the copy to find travels in the copy's environment.

#include "Children.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace BrokenPictures {

class PictureFolder
{
public:
    // The copy of this program and all 21 pictures of its folder.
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

    // Runs function of the copy, in the folder, with expectation for it to
    // read (expectation()) and variables added to its environment; killed
    // when it has not ended within timeoutMs. Lines that the copy logs or
    // fails with are logged here too.
    Fixtures::ChildRun run(const char *function, const QString &expectation,
                           const QMap<QString, QString> &variables = {},
                           int timeoutMs = 120000) const;

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_program;
    QString m_failure;
};

// Whether this process is a copy that a parent case runs; only there do the
// copy's functions have anything to check.
bool inCopy();
// What the parent case gave the copy to expect.
QString expectation();

} // namespace BrokenPictures
