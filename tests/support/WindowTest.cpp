// SPDX-License-Identifier: MIT
#include "tests/support/WindowTest.h"

#include "tests/support/Bytes.h"
#include "tests/support/Files.h"

#include "app/ApplicationTitle.h"
#include "app/Unit1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace WindowTest {

void initWindowTests()
{
    // As the program's entry does; the boxes carry the title all the same.
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
    // Test mode points Qt's writable standard locations at separate folders, so the tests leave
    // the user's own settings and data alone.
    QStandardPaths::setTestModeEnabled(true);
}

void beginCase(std::optional<ModalDriver::ModalGuard> &guard)
{
    Fixtures::clearStore();
    // A new guard starts with an empty list, so a box closed during an earlier case is not counted
    // against this one.
    guard.emplace();
}

void endCase(std::optional<ModalDriver::ModalGuard> &guard)
{
    // Both results are collected and everything is cleaned up before the first check, because
    // QVERIFY2 returns from this function when it fails; leftover answers or the guard would then
    // reach into the next case. The list is a copy, as unexpected() refers to a member of the
    // guard.
    const bool answered = ModalDriver::allAnswered();
    ModalDriver::discardPendingAnswers();
    const QStringList unexpected = guard->unexpected();
    guard.reset();
    QVERIFY2(answered, "a dialog or box that the test answers did not open");
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
}

QAction *enabledAction(TForm1 *form, const char *name)
{
    auto *action = form->findChild<QAction *>(QLatin1String(name));
    if (!action) {
        qWarning("the window has no command %s", name);
        return nullptr;
    }
    if (!action->isEnabled()) {
        qWarning("the command %s is disabled", name);
        return nullptr;
    }
    return action;
}

QString canonicalPath(const QTemporaryDir &dir)
{
    // Resolves symbolic links in the temporary path, so that it compares equal to other resolved
    // paths.
    return QDir(dir.path()).canonicalPath();
}

LayoutWindow::LayoutWindow()
{
    // When there is no folder, m_folder stays empty; put and open test for that and return false,
    // leaving this first reason in m_failure.
    if (m_dir.isValid())
        m_folder = canonicalPath(m_dir);
    else
        m_failure = QStringLiteral("no temporary folder: ") + m_dir.errorString();
}

QString LayoutWindow::pathOf(const QString &name) const
{
    return m_folder + u'/' + name;
}

bool LayoutWindow::fail(const QString &why)
{
    m_failure = why;
    // The constant false lets a caller set the reason and return in one expression.
    return false;
}

bool LayoutWindow::put(const QString &name, const QByteArray &bytes)
{
    if (m_folder.isEmpty())
        return false;
    return Fixtures::writeFile(pathOf(name), bytes) ||
           fail(QStringLiteral("cannot write %1").arg(pathOf(name)));
}

bool LayoutWindow::open(const QString &name, bool shown)
{
    if (m_folder.isEmpty())
        return false;
    // createForm queues the path as the answer to the open dialog, so the layout is loaded while
    // the window is being built.
    form = ModalDriver::createForm(pathOf(name));
    if (!form)
        return fail(QStringLiteral("the window was not built on %1").arg(pathOf(name)));
    // The three actions are children of the window and are destroyed with it, so they must not be
    // used after form is reset or replaced.
    save = enabledAction(form.get(), "Save1");
    saveAs = enabledAction(form.get(), "SaveAs1");
    exit = enabledAction(form.get(), "Exit1");
    if (!save || !saveAs || !exit)
        return fail(QStringLiteral("a File command is missing or disabled"));
    if (shown) {
        form->show();
        // show() only asks for the window; waiting until it is exposed keeps a test from acting on
        // one that is not on the screen yet.
        if (!QTest::qWaitForWindowExposed(form.get()))
            return fail(QStringLiteral("the window was not shown"));
    }
    return true;
}

bool LayoutWindow::openOn(const QString &name, const QByteArray &bytes, bool shown)
{
    // The window is opened only if the file could be written, so m_failure names the step that
    // went wrong.
    return put(name, bytes) && open(name, shown);
}

PictureFolder::PictureFolder()
{
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return;
    }
    m_folder = canonicalPath(m_dir);
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // The pictures are copied so that a test can remove or replace one without touching the
    // program's own folder. The first copy that fails ends the loop, and the folder is then
    // incomplete.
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

} // namespace WindowTest
