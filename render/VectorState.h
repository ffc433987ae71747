// SPDX-License-Identifier: MIT
#pragma once

// Puts the processor's vector registers back in the state that code built
// for SSE alone expects, as zlib in Debian is. Qt's AVX2 fill (QImage::fill,
// which the picture loader calls) returns with the upper half of a ymm
// register still set; while it is, each SSE instruction of zlib's hash slide
// runs several times slower on the machines measured (docs/benchmark.md).
// Nothing else cleans it reliably: a copy of 16 to 31 bytes in glibc's memcpy
// happens to, so that a render's speed depended on the length of its output
// path. Call it right before zlib works, in the thread that calls it: a new
// thread starts with its creator's state. Does nothing where there is no AVX.
void clearUpperVectorState();
