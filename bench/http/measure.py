#!/usr/bin/env python3
"""bench/http/measure.py SINK COMMAND...: runs COMMAND once with its output in SINK and prints
"WALL_US PEAK_KIB CPU_US": wall time from start to exit, the peak resident memory that
/usr/bin/time reports for it, and its user + system CPU time in microseconds (wait4), where
/usr/bin/time rounds CPU time to 10 ms. The command runs under /usr/bin/time because a process
started from Python inherits Python's peak (some 10 MiB) into its own; the CPU time then
includes that of /usr/bin/time itself (1.5 ms here), and so do the wall times.
"""
import os
import sys
import tempfile
import time


def main():
    sink, command = sys.argv[1], sys.argv[2:]
    with tempfile.NamedTemporaryFile("r") as peak:
        # posix_spawn: the child does nothing of Python's before it becomes /usr/bin/time.
        redirect = [(os.POSIX_SPAWN_OPEN, 1, sink, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
        start = time.perf_counter_ns()
        pid = os.posix_spawn("/usr/bin/time", ["time", "-f", "%M", "-o", peak.name] + command,
                             os.environ, file_actions=redirect)
        _, status, usage = os.wait4(pid, 0)
        wall_us = (time.perf_counter_ns() - start) // 1000
        cpu_us = round((usage.ru_utime + usage.ru_stime) * 1e6)
        print(wall_us, peak.read().split()[-1], cpu_us)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
