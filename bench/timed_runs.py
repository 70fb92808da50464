#!/usr/bin/env python3
"""Times commands side by side: each round runs every command once, in turn,
so that they all see the same load. For each run, the wall time from fork to
exit and the CPU time of the process and its children (user and system, from
the kernel's rusage in microseconds). Writes the runs as JSON.

Usage: timed_runs.py OUT.json ROUNDS WARMUP NAME=COMMAND...
A COMMAND is split on blanks; its output goes to /dev/null."""
import json
import os
import sys
import time


def run(argv):
    # posix_spawn, not fork: copying this interpreter would be timed too.
    quiet = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} failed ({os.waitstatus_to_exitcode(status)})")
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime}


def main():
    out, rounds, warmup = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    commands = [arg.split("=", 1) for arg in sys.argv[4:]]
    runs = {name: [] for name, _ in commands}
    for round_ in range(warmup + rounds):
        for name, command in commands:
            result = run(command.split())
            if round_ >= warmup:
                runs[name].append(result)
    json.dump(runs, open(out, "w"))


main()
