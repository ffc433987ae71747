// SPDX-License-Identifier: MIT
#pragma once

// Runs of a child process, such as a copy of the test program or a system
// tool, and what they tell of one test function run alone.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Fixtures {

// How a child process ended.
struct ChildRun
{
    bool started = false;
    bool finished = false; // by itself, within the time allowed
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString output;       // its standard output and error, merged
    QString error;        // what QProcess reports as gone wrong; empty when nothing did
    qint64 elapsedMs = 0; // from its start to its end, or to the kill
};

// Runs program with arguments on the offscreen platform, with variables added
// to this process's environment and in workingDirectory when one is given. A
// child that has not ended after timeoutMs (two minutes unless told) is
// killed. A standardInput of 0 or more becomes the child's standard input.
ChildRun runChild(const QString &program, const QStringList &arguments,
                  const QMap<QString, QString> &variables,
                  const QString &workingDirectory = QString(), int timeoutMs = 120000,
                  int standardInput = -1);

// Runs a system tool (mkfs.vfat, mount, chattr, ...) to its end, for at
// most a minute: empty when it succeeded, else one line that says why not
// with what it wrote. output, when given, gets what it wrote, standard
// output and error together.
QString runTool(const QString &program, const QStringList &arguments, QString *output = nullptr);

// Why a run of one test function of a copy of a QtTest program did not pass
// as the only case of its run (function, with initTestCase and
// cleanupTestCase around it): it did not start, hung, crashed, failed or
// skipped. Empty when it passed. testClass names the program's test object.
QString childFailure(const ChildRun &child, const char *testClass, const char *function);

} // namespace Fixtures
