// SPDX-License-Identifier: MIT
#include "q9layout/RenderSpec.h"

// Holds the render command's operands, options and help as one table, from which its usage line,
// command-line checks and completion answers can be made. Drawing is no part of it.
const CommandSpec &renderSpec()
{
    // Built at the first call and kept until the program ends, so the reference and pointers to
    // its rows stay valid. In a row the flags after the help are required, then input: output must
    // be given, and diff names a file that is read. The "1 to 8" in the texts is written out, so
    // it has to change together with RenderMaxScale.
    static const CommandSpec spec{
        "render",
        "draw a layout into a PNG file",
        {{"LAYOUT", ValueKind::Layout}},
        1,
        {
            {{"output", 'o', "output file"},
             "OUT.png",
             ValueKind::Png,
             "the PNG to write; '-': standard output, never a terminal",
             true},
            {{"scale", 0, nullptr}, "N", ValueKind::Scale, "each pixel N x N, N from 1 to 8"},
            {{"background", 0, nullptr},
             "'#RRGGBB'",
             ValueKind::Free,
             "the colour of the empty tiles"},
            {{"pictures", 0, "pictures folder"},
             "DIR",
             ValueKind::Folder,
             "the folder of the tile pictures"},
            {{"diff", 0, "old layout"},
             "OLD",
             ValueKind::Layout,
             "mark the tiles that differ from the layout OLD",
             false,
             true},
        },
        "Draws the layout into a PNG of 1536*N x 1536*N pixels: every tile as the\n"
        "editor shows it, each pixel N x N (N from 1 to 8, 1 unless given). Empty\n"
        "tiles are transparent, or of the background colour. The pictures are\n"
        "the editor's, or those in DIR. With --diff, each tile whose code\n"
        "differs from the layout OLD is framed and crossed from corner to corner,\n"
        "OLD's picture dimmed below the line. LAYOUT or OLD '-' is standard\n"
        "input. q9layout-render, a program of its own, carries it out.\n"};
    return spec;
}
