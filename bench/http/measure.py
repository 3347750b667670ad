#!/usr/bin/env python3
"""bench/http/measure.py SINK COMMAND...: runs COMMAND once with its output in SINK and prints
"WALL_US PEAK_KIB CPU_US" for it alone: wall time from start to exit, and the peak resident
memory and the user + system CPU time that the kernel reports for that one process (wait4),
in microseconds, where /usr/bin/time rounds CPU time to 10 ms.
"""
import os
import sys
import time


def main():
    sink, command = sys.argv[1], sys.argv[2:]
    out = os.open(sink, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    start = time.perf_counter_ns()
    pid = os.fork()
    if pid == 0:
        os.dup2(out, 1)
        os.execvp(command[0], command)
    _, status, usage = os.wait4(pid, 0)
    wall_us = (time.perf_counter_ns() - start) // 1000
    cpu_us = round((usage.ru_utime + usage.ru_stime) * 1e6)
    print(wall_us, usage.ru_maxrss, cpu_us)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
