# SPDX-License-Identifier: MIT
"""Paired, interleaved runs of programs, for the render benchmark.

Every round runs each command once, in an order of its own (shuffled from a
fixed seed), so that a slow spell of the machine falls on all of them alike;
the n-th runs of two commands are a pair, and a comparison is the median of
the ratios of its pairs. Each run is timed from its start to its exit (wall)
and charged the CPU time, user and system, of its process and of every
process it waited for (wait4).
"""

import os
import random
import statistics
import time


class Command:
    """A program to run: argv, its standard output (None: /dev/null)."""

    def __init__(self, name, argv, stdout=None):
        self.name = name
        self.argv = [str(a) for a in argv]
        self.stdout = stdout


def spawn(command):
    out = command.stdout or os.devnull
    actions = [(os.POSIX_SPAWN_OPEN, 1, out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    return os.posix_spawn(command.argv[0], command.argv, os.environ, file_actions=actions)


def reap(pid, what):
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed (%d)" % (what, os.waitstatus_to_exitcode(status)))
    return usage.ru_utime + usage.ru_stime


def run_once(command):
    """(wall s, CPU s) of one run."""
    start = time.perf_counter()
    pid = spawn(command)
    cpu = reap(pid, " ".join(command.argv))
    return time.perf_counter() - start, cpu


def run_batch(commands, parallel):
    """(wall s, CPU s) of running all of commands, parallel at a time."""
    start = time.perf_counter()
    running = {}
    cpu = 0.0
    pending = list(commands)
    while pending or running:
        while pending and len(running) < parallel:
            command = pending.pop()
            running[spawn(command)] = command
        pid, status, usage = os.wait4(-1, 0)
        command = running.pop(pid)
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit("%s failed" % " ".join(command.argv))
        cpu += usage.ru_utime + usage.ru_stime
    return time.perf_counter() - start, cpu


class Runs:
    """The figures of each command, round by round."""

    def __init__(self):
        self.wall = {}
        self.cpu = {}

    def add(self, name, wall, cpu):
        self.wall.setdefault(name, []).append(wall)
        self.cpu.setdefault(name, []).append(cpu)

    def median_wall(self, name):
        return statistics.median(self.wall[name])

    def median_cpu(self, name):
        return statistics.median(self.cpu[name])

    def ratio(self, name, base, figure="wall"):
        """The median of name / base over the pairs, and the middle half of
        those ratios (their 25th and 75th percentile): the noise."""
        a, b = getattr(self, figure)[name], getattr(self, figure)[base]
        ratios = sorted(x / y for x, y in zip(a, b))
        if len(ratios) < 4:
            return statistics.median(ratios), ratios[0], ratios[-1]
        q = statistics.quantiles(ratios, n=4)
        return statistics.median(ratios), q[0], q[2]


def interleaved(jobs, rounds, warmup=1, seed=17):
    """jobs: name -> a function returning (wall, cpu). Runs every job once a
    round, in a shuffled order; the warm-up rounds are not kept."""
    rng = random.Random(seed)
    runs = Runs()
    names = list(jobs)
    for round_ in range(warmup + rounds):
        rng.shuffle(names)
        for name in names:
            wall, cpu = jobs[name]()
            if round_ >= warmup:
                runs.add(name, wall, cpu)
    return runs


def load():
    """The machine's load average over the last minute, and its processors."""
    return os.getloadavg()[0], os.cpu_count()
