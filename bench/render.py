# SPDX-License-Identifier: MIT
"""The render benchmark's runs and tables (bench/render.sh builds, then runs
this). Every comparison is one interleaved run with its runs paired (see
paired.py), wall time beside CPU time; ratios are the median of the pairs'
ratios, with the middle half of them in brackets as the noise.

  render.py BIN OUT RUNS [--only PARTS] [--render PROGRAM]

BIN holds the programs and the pictures, OUT receives the inputs and the
pictures made. PARTS, comma-separated, of: yardstick (q9layout render against
the QImage floor and tmxrasterizer), paths (render to three output paths),
filters (our first rows unfiltered or "up"), encoders (ours against libspng
and libpng), batch, instructions (callgrind); all by default. PROGRAM is a q9layout-render to time instead of BIN's in the
paths part.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import paired  # noqa: E402

SCALES = (1, 4, 8)
BATCH = 1000


def ms(seconds):
    return "%.1f" % (seconds * 1000)


def bracket(ratio):
    median, low, high = ratio
    return "%.2f [%.2f-%.2f]" % (median, low, high)


def say_load(what):
    load, processors = paired.load()
    print("(%s: load average %.1f on %d processors)" % (what, load, processors))


def same_pixels(bin_dir, a, b):
    out = subprocess.run([os.path.join(bin_dir, "q9render-map"), "--same", a, b],
                         capture_output=True, text=True, check=True)
    return out.stdout.strip()


def job(command):
    return lambda: paired.run_once(command)


# The programs and what they make --------------------------------------------

class Setup:
    def __init__(self, bin_dir, out, runs, render):
        self.bin = os.path.abspath(bin_dir)
        self.out = os.path.abspath(out)
        self.runs = runs
        self.render = os.path.abspath(render or os.path.join(self.bin, "q9layout-render"))
        self.layout = os.path.join(self.out, "every.bin")

    def program(self, name):
        return os.path.join(self.bin, name)

    def file(self, name):
        return os.path.join(self.out, name)


def yardstick(setup):
    """q9layout render against the floor (QImage composed and saved by Qt's
    writer) and Tiled's tmxrasterizer, with the targets."""
    made = {"render": setup.file("render.png"), "floor": setup.file("floor.png"),
            "tmxrasterizer": setup.file("tmxrasterizer.png")}
    commands = {
        "render": paired.Command("render", [setup.render, setup.layout, "-o", made["render"]]),
        "floor": paired.Command("floor", [setup.program("q9render-floor"), setup.layout,
                                          setup.bin, made["floor"]]),
        "tmxrasterizer": paired.Command("tmxrasterizer", [shutil.which("tmxrasterizer"),
                                                          setup.file("map.tmx"),
                                                          made["tmxrasterizer"]]),
    }
    say_load("before")
    runs = paired.interleaved({n: job(c) for n, c in commands.items()}, setup.runs)
    say_load("after")
    print("render of the every-code layout, 1536 x 1536: %d paired runs, medians" % setup.runs)
    print("%-16s %9s %9s %11s %22s" % ("", "wall ms", "CPU ms", "PNG bytes", "wall / tmxrasterizer"))
    for name in commands:
        print("%-16s %9s %9s %11d %22s" % (
            name, ms(runs.median_wall(name)), ms(runs.median_cpu(name)),
            os.path.getsize(made[name]), bracket(runs.ratio(name, "tmxrasterizer"))))
    time_ratio = runs.ratio("render", "tmxrasterizer")[0]
    size_ratio = os.path.getsize(made["render"]) / os.path.getsize(made["tmxrasterizer"])
    print("time vs tmxrasterizer: %.2f (target <= 0.5) %s" % (time_ratio, "ok" if time_ratio <= 0.5 else "MISS"))
    print("size vs tmxrasterizer: %.2f (target <= 1.5) %s" % (size_ratio, "ok" if size_ratio <= 1.5 else "MISS"))
    print("same pixels as tmxrasterizer: %s" % same_pixels(setup.bin, made["render"], made["tmxrasterizer"]))
    print("same pixels as the floor: %s" % same_pixels(setup.bin, made["render"], made["floor"]))


def long_path(setup):
    """A path of exactly 100 characters, in OUT where it is short enough."""
    folder = setup.out if len(setup.out) <= 90 else "/tmp"
    stem = folder + "/long-"
    return stem + "p" * (100 - len(stem) - 4) + ".png"


def paths(setup):
    """q9layout render to a short path, a path of 100 characters and -o -
    (standard output, into a file), at each scale: the times should not
    depend on where the PNG goes."""
    os.chdir(setup.out)
    long_name = long_path(setup)
    assert len(long_name) == 100
    kinds = ("short", "long", "stdout")
    commands = {}
    made = {}
    for scale in SCALES:
        # The long name keeps its 100 characters: the scale replaces a letter.
        made[scale] = {"short": "s%d.png" % scale, "long": long_name[:-5] + "%d.png" % scale,
                       "stdout": setup.file("stdout%d.png" % scale)}
        base = [setup.render, setup.layout, "--scale", str(scale), "-o"]
        commands[(scale, "short")] = paired.Command("", base + [made[scale]["short"]])
        commands[(scale, "long")] = paired.Command("", base + [made[scale]["long"]])
        commands[(scale, "stdout")] = paired.Command("", base + ["-"], stdout=made[scale]["stdout"])
    say_load("before")
    runs = paired.interleaved({n: job(c) for n, c in commands.items()}, setup.runs)
    say_load("after")
    print("q9layout render to three output paths, every-code layout: %d paired runs, medians"
          % setup.runs)
    print("  short: %s (in the current folder); long: %s (%d characters); stdout: -o - into a file"
          % (made[1]["short"], made[1]["long"], len(made[1]["long"])))
    print("%6s %19s %19s %19s %17s %17s %17s %17s %5s" % (
        "scale", "short wall/CPU ms", "long wall/CPU ms", "stdout wall/CPU ms",
        "wall long/short", "wall stdout/short", "CPU long/short", "CPU stdout/short", "same"))
    for scale in SCALES:
        cells = ["%8s / %-8s" % (ms(runs.median_wall((scale, k))), ms(runs.median_cpu((scale, k))))
                 for k in kinds]
        contents = [open(made[scale][k], "rb").read() for k in kinds]
        same = "yes" if contents[0] == contents[1] == contents[2] else "NO"
        ratios = [bracket(runs.ratio((scale, k), (scale, "short"), figure))
                  for figure in ("wall", "cpu") for k in ("long", "stdout")]
        print("%6d %19s %19s %19s %17s %17s %17s %17s %5s" % (scale, *cells, *ratios, same))
    for scale in SCALES:
        os.remove(made[scale]["long"])


# The encoders ---------------------------------------------------------------

# Each encoder's rows: name, encoder, threads (0: ours sized to the work).
ENCODERS = (("ours", "ours", 0), ("ours, one thread", "ours", 1),
            ("libspng", "spng", 1), ("libpng", "libpng", 1))
# zlib levels and filters from which each encoder's fastest is found.
FAST_CANDIDATES = [(level, f) for level in (1, 2, 3) for f in ("none", "up")]


def encoder_command(setup, encoder, level, filt, threads, scale, layout, out):
    return paired.Command("", [setup.program("q9render-encoder"), encoder, level, filt,
                               threads, scale, layout, setup.bin, out])


def fastest(setup):
    """Each encoder's fastest level and filter at scale 8, from three
    interleaved rounds."""
    jobs = {}
    for encoder in ("ours", "spng", "libpng"):
        for level, filt in FAST_CANDIDATES:
            out = setup.file("fast-%s-%d-%s.png" % (encoder, level, filt))
            jobs[(encoder, level, filt)] = job(encoder_command(
                setup, encoder, level, filt, 1, 8, setup.layout, out))
    runs = paired.interleaved(jobs, 3)
    chosen = {}
    for encoder in ("ours", "spng", "libpng"):
        chosen[encoder] = min(FAST_CANDIDATES,
                              key=lambda c: runs.median_wall((encoder, c[0], c[1])))
    print("each encoder's fastest at scale 8, on one thread, of zlib levels 1-3 with and "
          "without filtering:")
    print("  " + "; ".join("%s level %d, %s" % (e, *chosen[e]) for e in chosen))
    return chosen


def settings(chosen):
    """The settings compared: name -> {encoder: (level, filter)}."""
    return {
        '"up" rows at level 6': {e: (6, "up") for e in ("ours", "spng", "libpng")},
        "each one's fastest": chosen,
    }


def encoders(setup, chosen):
    """ours, ours on one thread, libspng and libpng on the same raster, at
    each setting and scale, in one interleaved run."""
    jobs, made = {}, {}
    for setting, per_encoder in settings(chosen).items():
        for scale in SCALES:
            for name, encoder, threads in ENCODERS:
                level, filt = per_encoder[encoder]
                key = (setting, scale, name)
                made[key] = setup.file("enc-%d-%s-%d-%s-%d.png" % (scale, encoder, level, filt, threads))
                jobs[key] = job(encoder_command(setup, encoder, level, filt, threads, scale,
                                                setup.layout, made[key]))
    say_load("before")
    runs = paired.interleaved(jobs, setup.runs)
    say_load("after")
    print("PNG encoders on the every-code layout's raster, one process a run: %d paired runs, "
          "medians; ratios against ours" % setup.runs)
    for setting, per_encoder in settings(chosen).items():
        print(setting + ":")
        print("  %5s %-17s %-12s %9s %9s %10s %18s %18s %6s" % (
            "scale", "encoder", "level/filter", "wall ms", "CPU ms", "PNG bytes",
            "wall / ours", "CPU / ours", "pixels"))
        for scale in SCALES:
            for name, encoder, threads in ENCODERS:
                key = (setting, scale, name)
                level, filt = per_encoder[encoder]
                ours = (setting, scale, "ours")
                # A picture at scale 8 decodes to 600 MB: checked up to scale 4.
                pixels = same_pixels(setup.bin, made[key], made[ours]) if scale <= 4 else "-"
                print("  %5d %-17s %-12s %9s %9s %10d %18s %18s %6s" % (
                    scale, name, "%d %s" % (level, filt), ms(runs.median_wall(key)),
                    ms(runs.median_cpu(key)), os.path.getsize(made[key]),
                    bracket(runs.ratio(key, ours)), bracket(runs.ratio(key, ours, "cpu")),
                    pixels))
    return runs, made


def make_batch(setup):
    folder = setup.file("batch")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(17)
    layouts = []
    for i in range(BATCH):
        path = os.path.join(folder, "l%04d.bin" % i)
        with open(path, "wb") as f:
            f.write(bytes(rng.randrange(0x4E) for _ in range(4096)))
        layouts.append(path)
    return layouts


def batch(setup, chosen):
    """A batch of layouts at scale 1, as a script renders a folder: one
    process each, as many at a time as there are processors."""
    layouts = make_batch(setup)
    parallel = os.cpu_count()
    jobs, outputs = {}, {}
    for setting, per_encoder in settings(chosen).items():
        for name, encoder, threads in ENCODERS:
            level, filt = per_encoder[encoder]
            key = (setting, name)
            outputs[key] = [path + ".%s-%d-%s-%d.png" % (encoder, level, filt, threads)
                            for path in layouts]
            commands = [encoder_command(setup, encoder, level, filt, threads, 1, path, out)
                        for path, out in zip(layouts, outputs[key])]
            jobs[key] = (lambda commands=commands: paired.run_batch(commands, parallel))
    rounds = max(5, setup.runs // 2)
    say_load("before")
    runs = paired.interleaved(jobs, rounds)
    say_load("after")
    print("a batch of %d layouts at scale 1, %d processes at a time: %d paired runs, medians"
          % (BATCH, parallel, rounds))
    for setting in settings(chosen):
        print(setting + ":")
        print("  %-17s %9s %9s %12s %18s %18s" % ("encoder", "wall ms", "CPU ms", "PNG bytes",
                                                  "wall / ours", "CPU / ours"))
        for name, _, _ in ENCODERS:
            key = (setting, name)
            size = sum(os.path.getsize(p) for p in outputs[key])
            print("  %-17s %9s %9s %12d %18s %18s" % (
                name, ms(runs.median_wall(key)), ms(runs.median_cpu(key)), size,
                bracket(runs.ratio(key, (setting, "ours"))),
                bracket(runs.ratio(key, (setting, "ours"), "cpu"))))
    return runs


def verdict(encoder_runs, made, batch_runs):
    """Ours stays while, at like settings, it writes no larger a file than
    either library, takes less wall time at the scales where it runs several
    threads (4 and 8), and is no slower where it runs one, as the libraries
    do: at scale 1 and in the batch. There the CPU time is compared: in the
    batch every processor is busy, and its wall time follows what else the
    machine runs."""
    setting = '"up" rows at level 6'
    reasons = []
    for scale in SCALES:
        ours = (setting, scale, "ours")
        for lib in ("libspng", "libpng"):
            other = (setting, scale, lib)
            if scale > 1 and encoder_runs.ratio(other, ours)[0] <= 1.0:
                reasons.append("%s is as fast at scale %d" % (lib, scale))
            if scale == 1 and encoder_runs.ratio(other, ours, "cpu")[0] < 1.0:
                reasons.append("%s takes less CPU time at scale 1" % lib)
            if os.path.getsize(made[other]) < 0.99 * os.path.getsize(made[ours]):
                reasons.append("%s writes a smaller file at scale %d" % (lib, scale))
    for lib in ("libspng", "libpng"):
        if batch_runs.ratio((setting, lib), (setting, "ours"), "cpu")[0] < 1.0:
            reasons.append("%s takes less CPU time in the batch" % lib)
    if reasons:
        print("MISS: switch to the library: " + "; ".join(reasons))
    else:
        print("keep ours: at like settings it writes files no larger than libspng's and "
              "libpng's, takes less wall time at scales 4 and 8, where it compresses on several "
              "threads, and no more CPU time at scale 1 and in the batch, where it takes one")


# The filter of a run's first row ---------------------------------------------

def filter_layouts(setup):
    """Layouts unlike each other: every code, random codes, one like a stage
    (walls around, rows of one object, a few others scattered) and a single
    code everywhere."""
    rng = random.Random(23)
    stage = bytearray(4096)
    for row in range(64):
        for column in range(64):
            if row in (0, 63) or column in (0, 63):
                stage[row * 64 + column] = 0x01
            elif row % 8 == 4 and 8 < column < 56:
                stage[row * 64 + column] = 0x1A
            elif (row * 7 + column * 3) % 29 == 0:
                stage[row * 64 + column] = 0x3A
    layouts = {"every code": None, "random": bytes(rng.randrange(0x4E) for _ in range(4096)),
               "stage-like": bytes(stage), "one code": bytes([0x3A]) * 4096}
    paths = {}
    for name, content in layouts.items():
        if content is None:
            paths[name] = setup.layout
            continue
        paths[name] = setup.file("filter-%s.bin" % name.replace(" ", "-"))
        with open(paths[name], "wb") as f:
            f.write(content)
    return paths


def filters(setup):
    """Our encoder with the first row of each run unfiltered or "up", at
    render's levels (2 at scale 1, else 6) on one thread: where an "up" row
    makes the file smaller at the same speed."""
    layouts = filter_layouts(setup)
    scales = (1, 2, 3, 4, 8)
    jobs, made = {}, {}
    for name, path in layouts.items():
        for scale in scales:
            level = 2 if scale == 1 else 6
            for filt in ("none", "up"):
                key = (name, scale, filt)
                made[key] = setup.file("filter-%s-%d-%s.png" % (name.replace(" ", "-"), scale, filt))
                jobs[key] = job(encoder_command(setup, "ours", level, filt, 1, scale, path,
                                                made[key]))
    rounds = max(5, setup.runs // 3)
    say_load("before")
    runs = paired.interleaved(jobs, rounds)
    say_load("after")
    print('our encoder, the first row of each run unfiltered or "up", at render\'s levels, one '
          'thread: %d paired runs, medians' % rounds)
    print("  %-11s %5s %12s %12s %18s %18s %10s" % ("layout", "scale", "none bytes", "up bytes",
                                                    "wall up/none", "CPU up/none", "size"))
    for name in layouts:
        for scale in scales:
            plain, up = (name, scale, "none"), (name, scale, "up")
            a, b = os.path.getsize(made[plain]), os.path.getsize(made[up])
            print("  %-11s %5d %12d %12d %18s %18s %+9.1f%%" % (
                name, scale, a, b, bracket(runs.ratio(up, plain)),
                bracket(runs.ratio(up, plain, "cpu")), (b / a - 1) * 100))


# Instructions ---------------------------------------------------------------

def callgrind(setup, argv, name, stdout=None):
    out = setup.file("callgrind.%s.out" % name)
    with open(stdout or os.devnull, "wb") as sink:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv,
                       stdout=sink, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    return None


def instructions(setup, chosen):
    """Instructions of one run each at scale 1, counted by callgrind: a
    figure that the machine's load does not move."""
    if not shutil.which("valgrind"):
        print("instructions: valgrind missing, not counted")
        return
    os.chdir(setup.out)
    print("instructions of one run at scale 1, callgrind (the whole process)")
    base = [setup.render, setup.layout, "-o"]
    for name, argv, stdout in (("short path", base + ["c.png"], None),
                               ("100-character path", base + [long_path(setup)], None),
                               ("-o -", base + ["-"], setup.file("c-stdout.png"))):
        print("  render, %-28s %14s" % (name, "{:,}".format(callgrind(setup, argv, "path", stdout))))
    if os.path.exists(long_path(setup)):
        os.remove(long_path(setup))
    for setting, per_encoder in settings(chosen).items():
        for name, encoder, threads in ENCODERS:
            if threads == 0:
                continue  # at scale 1 ours takes one thread: the same run
            level, filt = per_encoder[encoder]
            argv = encoder_command(setup, encoder, level, filt, threads, 1, setup.layout,
                                   setup.file("c-enc.png")).argv
            count = callgrind(setup, argv, "encoder")
            print("  %-22s %-16s %14s" % (setting, name, "{:,}".format(count)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("out")
    parser.add_argument("runs", type=int)
    parser.add_argument("--only",
                        default="yardstick,paths,filters,encoders,batch,instructions")
    parser.add_argument("--render")
    args = parser.parse_args()
    setup = Setup(args.bin, args.out, args.runs, args.render)
    parts = args.only.split(",")
    print("machine: %s, %d processors" % (cpu_name(), os.cpu_count()))
    if "yardstick" in parts:
        yardstick(setup)
        print()
    if "paths" in parts:
        paths(setup)
        print()
    if "filters" in parts:
        filters(setup)
        print()
    chosen = None
    if any(p in parts for p in ("encoders", "batch", "instructions")):
        chosen = fastest(setup)
        print()
    encoder_runs = batch_runs = None
    if "encoders" in parts:
        encoder_runs, made = encoders(setup, chosen)
        print()
    if "batch" in parts:
        batch_runs = batch(setup, chosen)
        print()
    if encoder_runs and batch_runs:
        verdict(encoder_runs, made, batch_runs)
        print()
    if "instructions" in parts:
        instructions(setup, chosen)


def cpu_name():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


if __name__ == "__main__":
    main()
