#!/usr/bin/env python3
"""Start-up of the real window, RUNS times: from exec to the page's "frontend
booted" log line, and from exec to the first painted screen, taken as the
first grab of the display (xwd, as often as it can run) that holds at least
MIN_COLOURS distinct colours: the sign-in page's text and fields, where an
unpainted window is one or two flat colours. Each run closes the program
(SIGTERM) and waits for it before the next. Runs inside the virtual display
and session bus that startup.sh sets up.

FIRST_PAINT_KEEP=FILE keeps the grab taken as the first painted screen (xwd).
Usage: first_paint.py PROGRAM RUNS LOG_FILE

With --command, a whole command that ends in the window (`make run`) is timed
instead, from its start to the first painted screen, once after one start
that is not counted; the command runs in its own process group, which gets
SIGTERM after each start, and what it prints goes to OUTPUT_FILE.
Usage: first_paint.py --command LABEL OUTPUT_FILE COMMAND [ARGUMENT...]
"""
import os
import signal
import statistics
import struct
import subprocess
import sys
import time

MIN_COLOURS = 24
BOOTED = b"[webview][INFO] frontend booted"


def colours(grab: bytes) -> int:
    fields = struct.unpack(">25I", grab[:100])
    header, bits, ncolours = fields[0], fields[11], fields[19]
    if bits != 32:
        raise SystemExit(f"first_paint: the display grab has {bits} bits a pixel, not 32")
    pixels = memoryview(grab)[header + ncolours * 12 :]
    pixels = pixels[: len(pixels) - len(pixels) % 4].cast("I")
    return len(set(pixels[::3]))


def grab() -> bytes:
    return subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout


def log_size(path: str) -> int:
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def one_run(program: str, log: str, limit: float = 60.0) -> tuple[float, float]:
    if colours(grab()) >= MIN_COLOURS:
        raise SystemExit("first_paint: the display is not blank before the start")
    offset = log_size(log)
    start = time.monotonic()
    child = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    booted = painted = None
    try:
        while booted is None or painted is None:
            now = time.monotonic()
            if now - start > limit:
                raise SystemExit(f"first_paint: no {'boot line' if booted is None else 'painted screen'} within {limit:.0f} s")
            if child.poll() is not None:
                raise SystemExit(f"first_paint: the program ended with status {child.returncode}")
            if booted is None:
                size = log_size(log)
                if size < offset:  # set aside at start: a new file
                    offset = 0
                if size > offset:
                    with open(log, "rb") as f:
                        f.seek(offset)
                        if BOOTED in f.read():
                            booted = time.monotonic() - start
            if painted is None:
                shot = grab()
                if colours(shot) >= MIN_COLOURS:
                    painted = time.monotonic() - start
                    if os.environ.get("FIRST_PAINT_KEEP"):
                        with open(os.environ["FIRST_PAINT_KEEP"], "wb") as f:
                            f.write(shot)
            time.sleep(0.005)
    finally:
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(timeout=20)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
    return booted, painted


def wait_for_paint(start: float, ended, limit: float) -> float:
    while True:
        if time.monotonic() - start > limit:
            raise SystemExit(f"first_paint: no painted screen within {limit:.0f} s")
        if ended():
            raise SystemExit("first_paint: the command ended before the window was painted")
        if colours(grab()) >= MIN_COLOURS:
            return time.monotonic() - start
        time.sleep(0.005)


def command_run(command: list[str], output, limit: float = 300.0) -> float:
    if colours(grab()) >= MIN_COLOURS:
        raise SystemExit("first_paint: the display is not blank before the start")
    start = time.monotonic()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=output, stderr=output, start_new_session=True)
    try:
        return wait_for_paint(start, lambda: child.poll() is not None, limit)
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGTERM)
        try:
            child.wait(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()


def command_main(label: str, output_file: str, command: list[str]) -> None:
    with open(output_file, "ab") as output:
        command_run(command, output)
        time.sleep(1)
        painted = command_run(command, output)
    print(f"{label}, one run on an unchanged tree, command to first painted screen (sign-in):"
          f" {painted:.3f} s; goal under 5 s")


def main() -> None:
    if sys.argv[1] == "--command":
        command_main(sys.argv[2], sys.argv[3], sys.argv[4:])
        return
    program, runs, log = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    booted, painted = [], []
    for i in range(runs):
        b, p = one_run(program, log)
        booted.append(b)
        painted.append(p)
        print(f"  run {i + 1}: frontend booted {b:.3f} s, first painted screen {p:.3f} s", flush=True)
        time.sleep(1)
    print(
        f"start-up, exec to first painted screen (sign-in): median {statistics.median(painted):.3f} s, worst {max(painted):.3f} s"
        f" (to \"frontend booted\": median {statistics.median(booted):.3f} s); goal under 0.8 s"
    )


if __name__ == "__main__":
    main()
