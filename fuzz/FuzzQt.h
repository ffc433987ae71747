// SPDX-License-Identifier: MIT
#pragma once

// What the picture targets share: Qt's warnings (a refused allocation, a bad
// colour index) kept quiet, Qt let take as much as the loader lets it, and a
// stop that libFuzzer records as a crash.

#include <QImageReader>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace FuzzQt {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Qt kept quiet, and let take as much as the picture loader lets it.
inline void setUpQt()
{
    qInstallMessageHandler(quiet);
    QImageReader::setAllocationLimit(256);
}

// A property that does not hold: the input is a fault.
[[noreturn]] inline void broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace FuzzQt
