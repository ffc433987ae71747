#include "FaultFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace Faults {

QByteArray pattern(quint32 seed, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 0x9E3779B9u;
    for (qsizetype i = 0; i < size; ++i) {
        // xorshift: cheap, and different for every seed
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(1 + state % 255);
    }
    return bytes;
}

namespace {

QString seconds(qint64 ns)
{
    return QStringLiteral("%1.%2").arg(ns / 1000000000).arg(ns % 1000000000, 9, 10, QChar(u'0'));
}

} // namespace

QStringList snapshot(const QString &folder, bool withFolderTimes)
{
    QStringList lines;
    const QDir base(folder);
    // The folder itself first: an entry made and removed again shows there.
    for (const QString &name : QStringList{QStringLiteral(".")} + Fixtures::namesIn(folder)) {
        const Fixtures::Entry entry = Fixtures::entryAt(base.filePath(name));
        if (!entry.exists) {
            lines << name + QStringLiteral(": gone while listed");
            continue;
        }
        const char *kind = S_ISREG(entry.mode)   ? "file"
                           : S_ISDIR(entry.mode) ? "folder"
                           : S_ISLNK(entry.mode) ? "link"
                                                 : "other";
        QString line = QStringLiteral("%1: %2 mode %3 size %4 inode %5")
                           .arg(name, QLatin1String(kind))
                           .arg(entry.mode & 07777, 4, 8, QChar(u'0'))
                           .arg(entry.size)
                           .arg(entry.inode);
        if (withFolderTimes || !S_ISDIR(entry.mode))
            line += QStringLiteral(" mtime %1 ctime %2")
                        .arg(seconds(entry.modifiedNs), seconds(entry.changedNs));
        if (S_ISREG(entry.mode)) {
            const QByteArray bytes =
                entry.bytes.isNull() ? QByteArray("<cannot be read>") : entry.bytes;
            line += u' ' + QString::fromLatin1(
                               QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
        }
        lines << line;
    }
    return lines;
}

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

quint32 seed(quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable("Q9_FAULTS_SEED").toUInt(&ok);
    return ok ? value : fallback;
}

} // namespace Faults
