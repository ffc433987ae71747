// SPDX-License-Identifier: MIT
#include "render/VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Compiled for AVX in this function alone: the rest of the program stays
// what every x86-64 processor runs.
__attribute__((target("avx"))) void zeroUpper()
{
    _mm256_zeroupper();
}

bool haveAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

} // namespace

void clearUpperVectorState()
{
    static const bool avx = haveAvx();
    if (avx)
        zeroUpper();
}

#else

void clearUpperVectorState() {}

#endif
