// SPDX-License-Identifier: MIT
#pragma once

// What the picture targets share: Qt's warnings (a refused allocation, a bad
// colour index) kept quiet, and a stop that libFuzzer records as a crash.

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace FuzzQt {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

inline void silenceQt()
{
    qInstallMessageHandler(quiet);
}

// A property that does not hold: the input is a fault.
[[noreturn]] inline void broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace FuzzQt
