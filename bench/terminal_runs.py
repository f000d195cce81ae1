#!/usr/bin/python3
"""Whole runs on a terminal: runs each given affilnet binary in turn, ROUNDS
times over, in a pseudo-terminal of 80 by 25 (read and thrown away) on a
copy of EXPORT, answering its two questions, and prints each run's wall
and CPU time (user + system), then per binary the means, the medians and
the ratios of the means to the first binary's.
The interleaving spreads the load of a shared machine over all binaries.

Usage: terminal_runs.py EXPORT BIN [BIN ...] [--rounds N]

To measure the progress row, give it the release binary and one built
without the row (ctx.progress left without a listener in src/app/run.cc).
"""
import argparse
import fcntl
import os
import select
import shutil
import statistics
import struct
import subprocess
import tempfile
import termios
import time


def run_once(binary, export):
    work = tempfile.mkdtemp(prefix="affilnet-terminal-run-")
    try:
        shutil.copyfile(export, os.path.join(work, "data.txt"))
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        start = time.monotonic()
        process = subprocess.Popen([binary], cwd=work, stdin=slave,
                                   stdout=slave, stderr=subprocess.DEVNULL,
                                   start_new_session=True,
                                   env=dict(os.environ, TERM="xterm"))
        os.close(slave)
        seen = b""
        answered = 0
        ended = None  # (status, resource usage) once the run has ended
        while ended is None:
            ready, _, _ = select.select([master], [], [], 0.01)
            if ready:
                try:
                    seen = (seen + os.read(master, 65536))[-4096:]
                except OSError:  # the run closed the terminal
                    pass
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid != 0:
                ended = (status, usage)
            # Enter keeps "N" (the import runs); a blank passes its
            # introduction.
            elif answered == 0 and b"(Y/N)" in seen:
                os.write(master, b"\r")
                answered, seen = 1, b""
            elif answered == 1 and b"Any key >" in seen:
                os.write(master, b" ")
                answered = 2
        elapsed = time.monotonic() - start
        os.close(master)
        status, usage = ended
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            raise SystemExit("%s ended with status %d" %
                             (binary, process.returncode))
        return elapsed, usage.ru_utime + usage.ru_stime
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("export")
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    wall = {b: [] for b in args.binaries}
    cpu = {b: [] for b in args.binaries}
    for round_number in range(args.rounds):
        for binary in args.binaries:
            elapsed, used = run_once(binary, args.export)
            wall[binary].append(elapsed)
            cpu[binary].append(used)
            print("round %d  %-32s wall %7.3f s  cpu %7.3f s" %
                  (round_number + 1, binary, elapsed, used), flush=True)
    first = args.binaries[0]
    for binary in args.binaries:
        print("%-32s wall mean %7.3f median %7.3f ratio %.4f | "
              "cpu mean %7.3f median %7.3f ratio %.4f" %
              (binary, statistics.mean(wall[binary]),
               statistics.median(wall[binary]),
               statistics.mean(wall[binary]) / statistics.mean(wall[first]),
               statistics.mean(cpu[binary]), statistics.median(cpu[binary]),
               statistics.mean(cpu[binary]) / statistics.mean(cpu[first])))


if __name__ == "__main__":
    main()
