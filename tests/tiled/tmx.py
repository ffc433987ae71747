#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Maps for the Tiled tests, written and changed as a person would in Tiled.

  tmx.py edit SRC DST TILE CODE    SRC with tile TILE (0-4095) set to CODE
                                   (0-255 from the codes tileset, -1 empty)
  tmx.py make DST CASE CODES OTHER a map of the named CASE over the codes
                                   tileset CODES (and another tileset OTHER)
  tmx.py types JSON                "ID<TAB>TYPE" of each tile of a tileset that
                                   Tiled exported as JSON
  tmx.py empty TMX                 how many cells of the map's one layer are
                                   empty (no tile)
  tmx.py codes TMX                 the map's one layer as codes of the codes
                                   tileset: "COLUMN,ROW WIDTHxHEIGHT" (where it
                                   lies), then each row in hex, "--" for an
                                   empty cell; TMX - reads standard input
"""

import base64
import json
import sys
import xml.etree.ElementTree as ET
import zlib

FLIP_HORIZONTALLY = 0x80000000


def layer_gids(data, count):
    """The gids of a <data> element in any of Tiled's encodings."""
    text = (data.text or "").strip()
    if data.get("encoding") == "csv":
        return [int(v) for v in text.replace("\n", "").split(",")]
    raw = base64.b64decode(text)
    if data.get("compression") == "zlib":
        raw = zlib.decompress(raw)
    elif data.get("compression"):
        sys.exit("unknown compression " + data.get("compression"))
    gids = [int.from_bytes(raw[i:i + 4], "little") for i in range(0, len(raw), 4)]
    assert len(gids) == count, (len(gids), count)
    return gids


def edit(src, dst, tile, code):
    tree = ET.parse(src)
    root = tree.getroot()
    layers = root.findall("layer")
    assert len(layers) == 1, "a layout map has one layer"
    codes = [t for t in root.findall("tileset") if t.get("name") == "q9layout codes"]
    firstgid = int(codes[0].get("firstgid"))
    data = layers[0].find("data")
    width, height = int(root.get("width")), int(root.get("height"))
    gids = layer_gids(data, width * height)
    gids[tile] = 0 if code < 0 else firstgid + code
    # Written back as Tiled writes it, so that only the one tile changes.
    data.text = base64.b64encode(
        zlib.compress(b"".join(g.to_bytes(4, "little") for g in gids))).decode()
    tree.write(dst, encoding="UTF-8", xml_declaration=True)


def csv_layer(lid, name, width, height, gids):
    rows = [",".join(str(g) for g in gids[y * width:(y + 1) * width]) for y in range(height)]
    return ('<layer id="%d" name="%s" width="%d" height="%d"><data encoding="csv">\n%s\n'
            '</data></layer>' % (lid, name, width, height, ",\n".join(rows)))


def make(dst, case, codes_tsx, other_tsx):
    """Each case holds one tile of code 1 (gid 2) at tile 0, so that it would
    write a layout if nothing refused it."""
    width, height, infinite = 64, 64, False
    tilesets = ['<tileset firstgid="1" source="%s"/>' % codes_tsx]
    gids = [0] * (64 * 64)
    gids[0] = 2
    body = None
    if case == "narrow":
        width = 63
    elif case == "tall":
        height = 65
    elif case == "small":
        width = height = 16
    elif case == "infinite":
        infinite = True
        chunk = [0] * 256
        chunk[0] = 2
        body = ('<layer id="1" name="layout" width="64" height="64"><data encoding="csv">'
                '<chunk x="0" y="0" width="16" height="16">%s</chunk></data></layer>'
                % ",".join(map(str, chunk)))
    elif case == "two layers":
        body = (csv_layer(1, "layout", 64, 64, gids) + csv_layer(2, "more", 64, 64, gids))
    elif case == "second layer in a group":
        body = (csv_layer(1, "layout", 64, 64, gids) + '<group id="3" name="group">' +
                csv_layer(2, "more", 64, 64, gids) + '</group>')
    elif case == "no tile layer":
        body = '<objectgroup id="1" name="notes"/>'
    elif case in ("other tileset", "other tileset unused"):
        tilesets.append('<tileset firstgid="257" source="%s"/>' % other_tsx)
        if case == "other tileset":
            gids[4095] = 257 + 5
    elif case == "flipped":
        gids[64] = 3 | FLIP_HORIZONTALLY
    elif case == "objects beside the layer":
        body = csv_layer(1, "layout", 64, 64, gids) + '<objectgroup id="2" name="notes"/>'
    else:
        sys.exit("no case " + case)
    if body is None:
        gids = gids[:width * height] + [0] * max(0, width * height - len(gids))
        body = csv_layer(1, "layout", width, height, gids)
    with open(dst, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<map version="1.8" orientation="orthogonal" renderorder="right-down" '
                  'width="%d" height="%d" tilewidth="24" tileheight="24" infinite="%d" '
                  'nextlayerid="4" nextobjectid="1">\n%s\n%s\n</map>\n'
                  % (width, height, 1 if infinite else 0, "\n".join(tilesets), body))


def empty(path):
    root = ET.parse(path).getroot()
    layer = root.find("layer")
    gids = layer_gids(layer.find("data"), int(root.get("width")) * int(root.get("height")))
    print(sum(1 for g in gids if g == 0))


def codes(path):
    root = ET.parse(sys.stdin if path == "-" else path).getroot()
    layers = root.findall("layer")
    assert len(layers) == 1, "one layer"
    layer = layers[0]
    width, height = int(layer.get("width")), int(layer.get("height"))
    codes_tileset = [t for t in root.findall("tileset") if t.get("name") == "q9layout codes"]
    firstgid = int(codes_tileset[0].get("firstgid"))
    gids = layer_gids(layer.find("data"), width * height)
    print("%s,%s %dx%d" % (layer.get("x", "0"), layer.get("y", "0"), width, height))
    for y in range(height):
        row = gids[y * width:(y + 1) * width]
        print(" ".join("--" if g == 0 else "%02x" % (g - firstgid) for g in row))


def types(path):
    with open(path, encoding="utf-8") as exported:
        for tile in json.load(exported).get("tiles", []):
            print("%d\t%s" % (tile["id"], tile.get("type", "")))


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "edit":
        edit(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    elif command == "make":
        make(*sys.argv[2:6])
    elif command == "types":
        types(sys.argv[2])
    elif command == "empty":
        empty(sys.argv[2])
    elif command == "codes":
        codes(sys.argv[2])
    else:
        sys.exit(__doc__)
