// SPDX-License-Identifier: MIT
// Layouts of a special stage in Tiled 1.8: a layout file (64 × 64 one-byte
// object codes, 4096 bytes) opens as a map of one tile layer over the tileset
// of the 256 codes, whose tile number is the code (code 0 too), and saves
// back to the same 4096 bytes. Installed by "q9layout tiled-extension".

(function () {
    "use strict";

    const Side = 64;
    const LayoutSize = Side * Side;
    const TilesetName = "q9layout codes";
    // __filename is there only while this file is first run.
    const here = FileInfo.path(__filename);
    const tilesetFile = FileInfo.joinPaths(here, "q9layout-codes.tsx");
    // The q9layout that installed this extension wrote its own path beside
    // it; where that program is gone (moved, or an older package), the one
    // on PATH writes the layout.
    const programFile = FileInfo.joinPaths(here, "q9layout-program");

    function q9layoutProgram() {
        if (File.exists(programFile)) {
            const file = new TextFile(programFile, TextFile.ReadOnly);
            const program = file.readLine().trim();
            file.close();
            if (program !== "" && File.exists(program))
                return program;
        }
        return "q9layout";
    }

    // The text form that q9layout build reads: 64 rows of 64 codes.
    function layoutText(bytes) {
        const digits = "0123456789ABCDEF";
        let text = "";
        for (let i = 0; i < bytes.length; ++i) {
            text += digits[bytes[i] >> 4] + digits[bytes[i] & 15];
            text += i % Side === Side - 1 ? "\n" : " ";
        }
        return text;
    }

    // On the command line (tiled --export-map) only the console reaches the
    // user; in the window the message returned from write is shown.
    function refuse(fileName, why) {
        const message = "q9layout: " + fileName + ": " + why + "; nothing was written";
        console.error(message);
        return message;
    }

    function isCodeTileset(tileset) {
        return tileset !== null && tileset.name === TilesetName && tileset.tileCount === 256 &&
               tileset.tileWidth === 24 && tileset.tileHeight === 24;
    }

    function tileLayers(container, found) {
        for (let i = 0; i < container.layerCount; ++i) {
            const layer = container.layerAt(i);
            if (layer.isTileLayer)
                found.push(layer);
            else if (layer.isGroupLayer)
                tileLayers(layer, found);
        }
        return found;
    }

    function read(fileName) {
        // Read as the editor reads a layout: the first 4096 bytes count and
        // missing ones are 0.
        const file = new BinaryFile(fileName, BinaryFile.ReadOnly);
        const size = file.size;
        const bytes = new Uint8Array(file.read(LayoutSize));
        file.close();
        if (size !== LayoutSize) {
            const note = size > LayoutSize
                ? "note: " + fileName + " is longer than 4096 bytes; the bytes after the 4096th are ignored"
                : "note: " + fileName + " holds " + size + (size === 1 ? " byte" : " bytes") +
                  ", not 4096; the missing ones read as 0";
            console.warn("q9layout: " + note);
            tiled.warn(note);
        }

        const tileset = tiled.tilesetFormat("tsx").read(tilesetFile);
        const map = new TileMap();
        map.setSize(Side, Side);
        map.setTileSize(24, 24);
        map.addTileset(tileset);
        const layer = new TileLayer("layout");
        layer.width = Side;
        layer.height = Side;
        map.addLayer(layer);
        // Every code is its tile, code 0 too: a copied block, a stamp or a
        // fill then carries the empty tiles, where Tiled's stamps would leave
        // out empty cells and keep what lies beneath. Cells past the file's
        // end are code 0 as well, as the editor reads them.
        const edit = layer.edit();
        for (let i = 0; i < LayoutSize; ++i)
            edit.setTile(i % Side, Math.floor(i / Side), tileset.tile(i < bytes.length ? bytes[i] : 0));
        edit.apply();
        return map;
    }

    function write(map, fileName) {
        // Everything is checked before the file is opened, so that a refused
        // map leaves the file as it was.
        if (map.infinite)
            return refuse(fileName, "an infinite map is no layout; a layout is a fixed map of 64 × 64 tiles");
        if (map.width !== Side || map.height !== Side)
            return refuse(fileName, "a layout is 64 × 64 tiles, this map is " + map.width + " × " + map.height);
        const layers = tileLayers(map, []);
        if (layers.length !== 1)
            return refuse(fileName, "a layout is one tile layer, this map has " + layers.length);
        const layer = layers[0];

        const bytes = new Uint8Array(LayoutSize);
        for (let y = 0; y < Side; ++y) {
            for (let x = 0; x < Side; ++x) {
                const cell = layer.cellAt(x, y);
                // An empty cell (erased) is code 0, as tile 0 is.
                if (cell.empty)
                    continue;
                const tile = layer.tileAt(x, y);
                const where = "the tile at column " + x + ", row " + y;
                if (tile === null || !isCodeTileset(tile.tileset)) {
                    const name = tile === null ? "no tileset" : "the tileset \"" + tile.tileset.name + "\"";
                    return refuse(fileName, where + " is from " + name + ", not from \"" + TilesetName + "\"");
                }
                if (cell.flippedHorizontally || cell.flippedVertically || cell.flippedAntiDiagonally)
                    return refuse(fileName, where + " is flipped or turned, which a layout cannot hold");
                bytes[y * Side + x] = tile.id;
            }
        }

        // q9layout build writes the file as every program of ours does: the
        // old file stays whole unless all 4096 bytes are in place and on the
        // disk. Tiled's own safe writing renames its file over the old one
        // even after a failed write, which left empty layouts on full disks.
        const program = q9layoutProgram();
        const build = new Process();
        if (!build.start(program, ["build", "-o", fileName, "-"]))
            return refuse(fileName, "cannot run " + program);
        build.write(layoutText(bytes));
        build.closeWriteChannel();
        build.waitForFinished(-1);
        if (build.exitCode !== 0) {
            const said = build.readStdErr().trim();
            const message = (said !== "" ? said : "q9layout: " + fileName + ": " + program +
                             " build ended with status " + build.exitCode) + "; the file is as it was";
            console.error(message);
            build.close();
            return message;
        }
        build.close();
        return "";
    }

    tiled.registerMapFormat("q9layout", {
        name: "q9 special stage layout",
        extension: "bin",
        read: read,
        write: write,
    });
})();
