// SPDX-License-Identifier: MIT
#pragma once

#include "catalogue/LayoutGeometry.h"

#include <array>
#include <iterator>
#include <string_view>

// What the object codes are: every one-byte code, with the picture file that
// a tile of that code shows. The table comes from PictureFiles.txt, which
// the build also reads to copy and install the files.
namespace ObjectCodes {

// Codes first to last, both included.
struct CodeRun
{
    int first = 0;
    int last = -1;
};

constexpr int MaxRuns = 4;

struct PictureFile
{
    // The file's name in the program's folder, without a separator.
    std::string_view name;
    CodeRun runs[MaxRuns];

    constexpr bool shows(int code) const
    {
        for (const CodeRun &run : runs) {
            if (code >= run.first && code <= run.last)
                return true;
        }
        return false;
    }
};

// The files in the order in which the picture table loads them.
inline constexpr PictureFile PictureFiles[] = {
#include "catalogue/PictureFiles.inc"
};
constexpr int PictureFileCount = int(std::size(PictureFiles));

constexpr int NoPicture = -1;

namespace Detail {
constexpr std::array<int, LayoutGeometry::CodeCount> pictureOfCode()
{
    std::array<int, LayoutGeometry::CodeCount> table{};
    for (int code = 0; code < LayoutGeometry::CodeCount; ++code) {
        table[code] = NoPicture;
        for (int file = 0; file < PictureFileCount; ++file) {
            if (PictureFiles[file].shows(code))
                table[code] = file;
        }
    }
    return table;
}

// Code 0 shows no picture and every other code exactly one; no run reaches
// beyond the codes.
constexpr bool wellFormed()
{
    for (int code = 0; code < LayoutGeometry::CodeCount; ++code) {
        int files = 0;
        for (const PictureFile &file : PictureFiles)
            files += file.shows(code) ? 1 : 0;
        if (files != (code == 0 ? 0 : 1))
            return false;
    }
    for (const PictureFile &file : PictureFiles) {
        for (const CodeRun &run : file.runs) {
            if (run.first <= run.last && (run.first < 0 || run.last >= LayoutGeometry::CodeCount))
                return false;
        }
    }
    return true;
}
} // namespace Detail

static_assert(Detail::wellFormed(),
              "PictureFiles.txt must give code 0 no picture and every other code exactly one");

// The index in PictureFiles of the file that code shows, or NoPicture.
inline constexpr std::array<int, LayoutGeometry::CodeCount> PictureOfCode = Detail::pictureOfCode();

} // namespace ObjectCodes
