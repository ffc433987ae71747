// SPDX-License-Identifier: MIT
#include "BrokenPictures.h"

#include "Bytes.h"
#include "Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace BrokenPictures {

namespace {

// Builds a temporary folder holding the running program and its pictures, then runs single test
// functions of that copied program as child processes. The constructor does the copying and stops
// at the first failure, leaving a message that ready() tests, so callers check ready() before they
// change pictures with put() or remove() and call run(). run() hands the expectation over in this
// environment variable, and inCopy() and expectation() read it back inside the child.
constexpr char ExpectationVariable[] = "Q9_BROKEN_PICTURES_EXPECT";

} // namespace

PictureFolder::PictureFolder()
{
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return;
    }
    m_folder = QDir(m_dir.path()).canonicalPath();
    const QString source = QCoreApplication::applicationFilePath();
    m_program = pathOf(QFileInfo(source).fileName());
    // A copy, not a link: the program's folder is where its file really lies.
    if (!QFile::copy(source, m_program)) {
        m_failure = QStringLiteral("cannot copy %1").arg(source);
        return;
    }
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // QFile::copy never overwrites, which holds here because the folder is new and each listed
    // name differs from the others.
    for (const QString &name : Fixtures::pictureFiles()) {
        if (!QFile::copy(programFolder.filePath(name), pathOf(name))) {
            m_failure = QStringLiteral("cannot copy the picture %1").arg(name);
            return;
        }
    }
}

QString PictureFolder::pathOf(const QString &name) const
{
    return m_folder + u'/' + name;
}

bool PictureFolder::remove(const QString &name)
{
    return QFile::remove(pathOf(name));
}

bool PictureFolder::put(const QString &name, const QByteArray &bytes)
{
    return Fixtures::putFile(pathOf(name), bytes, 0644);
}

Fixtures::ChildRun PictureFolder::run(const char *function, const QString &expectation,
                                      const QMap<QString, QString> &variables, int timeoutMs) const
{
    QMap<QString, QString> environment = variables;
    // Inserted after the caller's variables, so the expectation wins over an entry of the same
    // name.
    environment.insert(QLatin1String(ExpectationVariable), expectation);
    const Fixtures::ChildRun child =
        Fixtures::runChild(m_program, {QLatin1String(function)}, environment, m_folder, timeoutMs);
    for (const QString &line : child.output.split(u'\n')) {
        // section() keeps what follows the first ") ": "QINFO  : T::f() shown" is logged as "copy:
        // shown".
        if (line.startsWith(QLatin1String("QINFO")) || line.startsWith(QLatin1String("FAIL")))
            qInfo("copy: %s", qPrintable(line.section(QLatin1String(") "), 1)));
    }
    return child;
}

bool inCopy()
{
    // Presence counts, not content, so an empty expectation still marks a copy.
    return qEnvironmentVariableIsSet(ExpectationVariable);
}

QString expectation()
{
    return qEnvironmentVariable(ExpectationVariable);
}

} // namespace BrokenPictures
