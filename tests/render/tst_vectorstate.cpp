// SPDX-License-Identifier: MIT
// zlib is never entered with the upper halves of the vector registers set,
// whatever left them so: code before the encoder (Qt's AVX2 fill, as the
// picture loader calls it) or the rows' source itself, in any thread. This
// test program puts its own deflate in front of zlib's, which asks the
// processor for that state (XGETBV 1, bit 2) on every call before it
// forwards.

#include "render/PngEncoder.h"

#include <QBuffer>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define Q9_X86 1
#endif

namespace {

std::atomic<int> deflateCalls{0};
std::atomic<int> callsWithUpperSet{0};

#ifdef Q9_X86
// Whether the processor reports which state is in use (XGETBV with ECX 1).
bool canReadState()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return false;
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d))
        return false;
    return (a & (1u << 2)) != 0;
}

// Bit 2 of XINUSE: the upper halves of ymm0 to ymm15 are not all clear.
bool upperHalvesSet()
{
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (low & (1u << 2)) != 0;
}

// What Qt's AVX2 fill leaves behind: the fill value in all of ymm0. Written
// in assembly, so that no compiler adds the vzeroupper it would after AVX
// code of its own.
void setUpperHalves()
{
    __asm__ volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
}
#else
bool canReadState()
{
    return false;
}
bool upperHalvesSet()
{
    return false;
}
void setUpperHalves() {}
#endif

} // namespace

extern "C" int deflate(z_streamp stream, int flush)
{
    using Deflate = int (*)(z_streamp, int);
    static const Deflate zlibs = reinterpret_cast<Deflate>(dlsym(RTLD_NEXT, "deflate"));
    ++deflateCalls;
    if (upperHalvesSet())
        ++callsWithUpperSet;
    return zlibs(stream, flush);
}

class TestVectorState : public QObject
{
    Q_OBJECT

private slots:
    void zlibStartsClean_data();
    void zlibStartsClean();
};

void TestVectorState::zlibStartsClean_data()
{
    QTest::addColumn<bool>("inEveryRow");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("repeat");

    QTest::newRow("set before the encoder, one thread") << false << 1 << 1;
    QTest::newRow("set before the encoder, threads inherit it") << false << 4 << 3;
    QTest::newRow("set by the rows' source in every thread") << true << 4 << 3;
}

void TestVectorState::zlibStartsClean()
{
    QFETCH(bool, inEveryRow);
    QFETCH(int, threads);
    QFETCH(int, repeat);

    if (!canReadState())
        QSKIP("this processor does not report the state of its vector registers (XGETBV 1)");
    setUpperHalves();
    if (!upperHalvesSet())
        QSKIP("this processor does not report the upper halves as set (valgrind's does not)");

    const int width = 700, rows = 400;
    PngEncoder encoder(width, rows, repeat);
    encoder.setThreadCount(threads);
    encoder.setCompressionLevel(6);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    deflateCalls = 0;
    callsWithUpperSet = 0;
    setUpperHalves();
    QVERIFY(encoder.write(&buffer, [&](int y, unsigned char *rgb) {
        for (int x = 0; x < width * 3; ++x)
            rgb[x] = static_cast<unsigned char>((x / 7 + y) * 31);
        if (inEveryRow)
            setUpperHalves();
    }));
    QVERIFY(deflateCalls > 0);
    QCOMPARE(callsWithUpperSet.load(), 0);
}

QTEST_GUILESS_MAIN(TestVectorState)
#include "tst_vectorstate.moc"
