// SPDX-License-Identifier: MIT
#include "tests/support/Children.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <unistd.h>

namespace Fixtures {

// Runs other programs through QProcess and turns how they ended into text that a test can report.
// runTool is complete in itself: it waits for a system command and returns an empty string on
// success. runChild only records a run in a ChildRun, without judging it, and childFailure then
// reads that record against the log QtTest prints. In both runs standard output and error are
// merged into one stream, so a failure message carries everything the program wrote.
QString runTool(const QString &program, const QStringList &arguments, QString *output)
{
    // Debian gives users a PATH without the sbin folders, where mkfs.vfat
    // lives, whose images a user may mount through FUSE.
    QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(found.isEmpty() ? program : found, arguments);
    // This wait also fails when the program could not be started, so a missing tool ends here as
    // well as one that runs past the minute. output is left as the caller had it in that case.
    if (!process.waitForFinished(60000))
        return QStringLiteral("%1 did not run: %2").arg(program, process.errorString());
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (output)
        *output = said;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(u' '), said);
    return QString();
}

ChildRun runChild(const QString &program, const QStringList &arguments,
                  const QMap<QString, QString> &variables, const QString &workingDirectory,
                  int timeoutMs, int standardInput)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted after the platform setting, so a caller that passes QT_QPA_PLATFORM itself replaces
    // the offscreen default.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        child.setWorkingDirectory(workingDirectory);
    // Runs in the child after QProcess has set up its channels.
    if (standardInput >= 0)
        child.setChildProcessModifier([standardInput] { ::dup2(standardInput, STDIN_FILENO); });
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);

    ChildRun run;
    // When this fails, finished stays false and exitCode stays -1, and the reason is picked up
    // from child.error() below.
    run.started = child.waitForStarted();
    if (run.started) {
        run.finished = child.waitForFinished(timeoutMs);
        run.elapsedMs = timer.elapsed();
        if (!run.finished) {
            // Said before the kill, which would report a crash instead.
            run.error = child.errorString();
            child.kill();
            // Waits for the killed child to be collected, so that the exit status and the output
            // read below are those of an ended process.
            child.waitForFinished(10000);
        }
        run.exitStatus = child.exitStatus();
        run.exitCode = child.exitCode();
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    // UnknownError is what QProcess holds while nothing has gone wrong. A message saved before the
    // kill is kept.
    if (run.error.isEmpty() && child.error() != QProcess::UnknownError)
        run.error = child.errorString();
    return run;
}

QString childFailure(const ChildRun &child, const char *testClass, const char *function)
{
    QString output = child.output;
    if (!child.error.isEmpty())
        output += QStringLiteral("\n(%1)").arg(child.error);
    if (!child.started)
        return QStringLiteral("the child did not start: ") + output;
    if (!child.finished)
        return QStringLiteral("the child hung:\n") + output;
    // Asked only after finished: a child killed for hanging also has a crash status and would be
    // reported as crashed.
    if (child.exitStatus != QProcess::NormalExit)
        return QStringLiteral("the child crashed:\n") + output;
    const QString passed =
        QStringLiteral("PASS   : %1::%2()").arg(QLatin1String(testClass), QLatin1String(function));
    // initTestCase, the function itself and cleanupTestCase: nothing skipped.
    const QString totals = QStringLiteral("Totals: 3 passed, 0 failed, 0 skipped");
    // The exit code alone is not enough, since a skipped function still exits with 0; the PASS
    // line and the totals rule that out.
    if (child.exitCode != 0 || !output.contains(passed) || !output.contains(totals))
        return QStringLiteral("the child's %1() did not pass alone (exit code %2):\n%3")
            .arg(QLatin1String(function))
            .arg(child.exitCode)
            .arg(output);
    return QString();
}

} // namespace Fixtures
