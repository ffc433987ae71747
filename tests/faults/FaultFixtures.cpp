#include "FaultFixtures.h"

#include <QFile>

namespace Faults {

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
