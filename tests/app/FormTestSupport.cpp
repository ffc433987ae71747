#include "FormTestSupport.h"

#include <Layout.h>
#include <ModalDriver.h>
#include <Unit1.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FormTest {

QByteArray codes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        const quint32 hash = (quint32(i) + 1u) * 2654435761u + quint32(seed) * 40503u;
        bytes[i] = char(hash >> 24);
    }
    return bytes;
}

QByteArray store()
{
    return QByteArray(reinterpret_cast<const char *>(Layout), LayoutSize);
}

void setStore(const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() == LayoutSize);
    std::memcpy(Layout, bytes.constData(), LayoutSize);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    // An empty file reads as an empty, not a null, array.
    return bytes.isNull() ? QByteArray("") : bytes;
}

bool Entry::operator==(const Entry &other) const
{
    return bytes == other.bytes && mode == other.mode && inode == other.inode &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

Snapshot snapshot(const QString &folder)
{
    Snapshot entries;
    const QDir dir(folder);
    const auto names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        struct stat st;
        Entry entry;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            entry.mode = st.st_mode;
            entry.inode = st.st_ino;
            entry.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            entry.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        }
        entry.bytes = readFile(path);
        entries.insert(name, entry);
    }
    return entries;
}

QString differences(const Snapshot &before, const Snapshot &after)
{
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            lines << QStringLiteral("%1 is gone").arg(it.key());
        else if (!(after.value(it.key()) == it.value()))
            lines << QStringLiteral("%1 was touched").arg(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            lines << QStringLiteral("%1 is new").arg(it.key());
    }
    return lines.join(QStringLiteral("; "));
}

bool openInProcess(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const auto names = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (QFileInfo(fds.filePath(name)).symLinkTarget() == target)
            return true;
    }
    return false;
}

QString boxMismatch(const BoxInfo &box, const QString &text, int icon)
{
    if (!box.seen)
        return QStringLiteral("no box opened");
    QStringList lines;
    if (box.className != u"QMessageBox")
        lines << QStringLiteral("a %1 opened").arg(box.className);
    if (box.caption != QLatin1String(ExpectedTitle))
        lines << QStringLiteral("caption \"%1\"").arg(box.caption);
    if (box.text != text)
        lines << QStringLiteral("text \"%1\"").arg(box.text);
    if (box.icon != icon)
        lines << QStringLiteral("icon %1").arg(box.icon);
    if (box.buttons.size() != 1 || !box.okButton)
        lines << QStringLiteral("buttons %1").arg(box.buttons.join(u','));
    return lines.join(QStringLiteral("; "));
}

void answerBox(std::shared_ptr<BoxInfo> info)
{
    ModalDriver::whenModal([info](QWidget *modal) {
        info->seen = true;
        info->className = QString::fromLatin1(modal->metaObject()->className());
        info->objectName = modal->objectName();
        info->caption = modal->windowTitle();
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        info->text = box->text();
        info->icon = box->icon();
        const auto buttons = box->buttons();
        for (QAbstractButton *button : buttons)
            info->buttons << button->text();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        info->okButton = ok != nullptr;
        if (ok)
            ok->click();
        else
            box->reject();
    });
}

void acceptFileDialog(QFileDialog *dialog, const QString &name)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit) {
        dialog->reject();
        return;
    }
    // Set rather than typed: typing a path opens the name completer's popup,
    // which would take the Return key.
    edit->setFocus();
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

void cancelFileDialog(QFileDialog *dialog, const QString &typed)
{
    if (!typed.isEmpty()) {
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(typed);
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
}

void answerFileDialog(std::shared_ptr<FileDialogInfo> info, const QString &name, bool cancel)
{
    ModalDriver::whenModal([info, name, cancel](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        info->seen = true;
        info->objectName = dialog->objectName();
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            info->nameField = edit->text();
        info->directory = dialog->directory().absolutePath();
        if (cancel)
            cancelFileDialog(dialog, name);
        else
            acceptFileDialog(dialog, name);
    });
}

namespace {

QString describe(QWidget *modal)
{
    QString text = QString::fromLatin1(modal->metaObject()->className()) + u' ' +
                   modal->objectName() + QStringLiteral(" \"") + modal->windowTitle() + u'"';
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        text += QStringLiteral(": ") + box->text();
    return text;
}

} // namespace

ModalGuard::ModalGuard() : m_timer(new QTimer)
{
    m_timer->setInterval(50);
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            m_candidate = nullptr;
            return;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (modal != m_candidate) {
            m_candidate = modal;
            m_since = now;
            return;
        }
        // The driver answers a widget within moments, or never: not one that
        // opens while it is still giving an answer (its timer does not fire
        // again inside its own handler), nor one with no answer queued. One
        // that it answered may take its time to close, as an answer can wait
        // for the dialog to list a folder.
        const bool answered = modal->property("q9answered").toBool();
        if (now - m_since < (answered ? 15000 : 3000))
            return;
        m_unexpected << describe(modal);
        m_candidate = nullptr;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    m_timer->start();
}

ModalGuard::~ModalGuard()
{
    delete m_timer;
}

int discardPendingAnswers()
{
    int discarded = 0;
    while (!ModalDriver::allAnswered() && discarded < 20) {
        QDialog decoy;
        decoy.setObjectName(QStringLiteral("decoy"));
        // Each answer closes the decoy; the timer only ends a wait that an
        // answer somehow left open.
        QTimer::singleShot(1000, &decoy, &QDialog::reject);
        decoy.exec();
        ++discarded;
    }
    return discarded;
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

Unprivileged::Unprivileged()
{
    if (::geteuid() != 0) {
        m_ok = true;
        return;
    }
    m_wasRoot = true;
    m_groups.resize(std::max(0, ::getgroups(0, nullptr)));
    if (::getgroups(int(m_groups.size()), m_groups.data()) < 0)
        m_groups.clear();
    // The real ids go as well as the effective ones, as access() checks the
    // real ones.
    m_ok = ::setgroups(0, nullptr) == 0 && ::setresgid(NobodyGid, NobodyGid, 0) == 0 &&
           ::setresuid(NobodyUid, NobodyUid, 0) == 0;
}

Unprivileged::~Unprivileged()
{
    if (!m_wasRoot)
        return;
    const bool back = ::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0 &&
                      ::setgroups(m_groups.size(), m_groups.data()) == 0;
    if (!back)
        qFatal("could not become root again: %s", std::strerror(errno));
}

bool giveToNobody(const QString &folder)
{
    if (::geteuid() != 0)
        return true;
    const QDir dir(folder);
    QStringList paths{folder};
    const auto names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        paths << dir.filePath(name);
    for (const QString &path : std::as_const(paths)) {
        if (::lchown(QFile::encodeName(path).constData(), NobodyUid, NobodyGid) != 0)
            return false;
    }
    return true;
}

} // namespace FormTest
