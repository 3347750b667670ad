"""What the end-to-end tests share to drive pogoda.exe under Wine: a private Xvfb display with a
Wine prefix, the program's windows found by title and driven with xdotool, the demo informer
and the fetch as seen on the screen, and the way into the informer namespace.

Without a window manager every Wine window is its own X window (found by title), the tray
icons sit in a window titled "Wine System Tray", and windows have no frames: Alt+F4 stands
in for the close box (both end in the same close of the window).
"""

import os
import shutil
import subprocess
import sys
import time

SCREEN = (1024, 768)
MAIN_TITLE = "Погода"
ABOUT_TITLE = "О программе"
APP_TITLE = "Погода в Тобольске"
TRAY_TITLE = "Wine System Tray"
# Vertical offsets of the tray menu's items from its top edge (separators between 2 and 3).
MENU_ITEMS = {"Показать": 11, "Спрятать": 27, "О программе": 52, "Выход": 77}
# Client positions of the main window's controls (96 dpi): the image inside its panel, the bar.
IMAGE_AT = (8, 8)
BAR = (6, 173, 155)  # first inner column, middle row, inner width
BUTTON_AT = (80, 198)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("ok:", message)


def wait_for(what, predicate, timeout=30.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.25)
    raise Failure(f"timed out waiting for {what}")


def settled(what, read, timeout=15.0):
    """read()'s value once two reads half a second apart agree: a window that has just been
    mapped may still be painting."""
    previous = read()
    deadline = time.time() + timeout
    while time.time() < deadline:
        time.sleep(0.5)
        current = read()
        if current == previous:
            return current
        previous = current
    raise Failure(f"timed out waiting for {what} to settle")


def free_display():
    for number in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise Failure("no free X display number")


def stop_wineserver(env):
    wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
    subprocess.run([wineserver, "-k"], env=env, stderr=subprocess.DEVNULL)


class WineSession:
    """A private Xvfb display and a Wine prefix for one test; env starts programs on them. On
    leaving, the prefix's wineserver is stopped and the display closed. stop_first stops a
    wineserver left in the prefix before anything starts (one that must start here, inside
    the informer namespace)."""

    def __init__(self, prefix, stop_first=False, **extra_env):
        self.prefix = prefix
        self.stop_first = stop_first
        self.extra_env = extra_env

    def __enter__(self):
        display = free_display()
        self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = dict(os.environ, DISPLAY=f":{display}", POGODA_WINE_GUI="1", WINEPREFIX=self.prefix,
                        **self.extra_env)
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        try:
            if self.stop_first:
                stop_wineserver(self.env)
            wait_for("Xvfb", lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"), 10)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        stop_wineserver(self.env)
        self.xvfb.terminate()
        self.xvfb.wait()
        return False


def enter_informer_namespace(namespace, *extra_args):
    """Runs this script again inside scripts/informer-namespace, where the informer host is the
    loopback; returns only when already inside."""
    if os.environ.get("POGODA_IN_INFORMER_NAMESPACE") != "1":
        os.execv(namespace, [namespace, sys.executable, *sys.argv, *extra_args])


def xdo(*args, check=True):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise Failure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def windows(title, visible=True):
    args = ["search"] + (["--onlyvisible"] if visible else []) + ["--name", f"^{title}$"]
    out = xdo(*args, check=False)
    return [w for w in out.split() if w]


def geometry(window):
    values = {}
    for line in xdo("getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value)
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def window_under_pointer():
    for line in xdo("getmouselocation", "--shell").splitlines():
        key, _, value = line.partition("=")
        if key == "WINDOW":
            return value
    return ""


def sized(title, minimum=20):
    return [w for w in windows(title) if geometry(w)[2] >= minimum]


class Program:
    def __init__(self, program, wine_run, env):
        self.process = subprocess.Popen([wine_run, program], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.main = wait_for("the main window", lambda: sized(MAIN_TITLE), 90)[0]

    def tray_menu(self, item):
        """Right-clicks the tray icon and clicks an item of the menu that opens there."""
        tray = wait_for("the tray", lambda: windows(TRAY_TITLE))[0]
        xdo("mousemove", "--window", tray, "8", "8")
        xdo("click", "3")
        # The menu opens with its top left corner at the pointer, once the program is free to
        # handle the click (hiding a window keeps it busy for a while).
        wait_for("the tray menu", lambda: window_under_pointer() not in ("", tray), 15)
        time.sleep(0.3)
        xdo("mousemove_relative", "--", "20", str(MENU_ITEMS[item]))
        xdo("click", "1")
        time.sleep(1.0)

    def ended(self, timeout=20):
        try:
            self.process.wait(timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def rgb(png, x, y, w, h):
    """The pixels of a region of a PNG file as rows of (r, g, b)."""
    data = subprocess.run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout
    return [[tuple(data[(j * w + i) * 3:(j * w + i) * 3 + 3]) for i in range(w)] for j in range(h)]


def picture_size(png):
    out = subprocess.run(["identify", "-format", "%w %h", png], check=True, capture_output=True, text=True)
    return tuple(int(v) for v in out.stdout.split())


def make_pictures(make_picture, folder):
    """Three different pictures; the first is not 150 x 150, so the image must resize to it."""
    paths = [os.path.join(folder, name) for name in ("small.png", "warm.png", "cold.png")]
    subprocess.run([make_picture, paths[0], "01.02.2026", "-7"], check=True)
    subprocess.run(["convert", paths[0], "-resize", "140x110!", "-depth", "8", "-strip",
                    "-define", "png:color-type=2", paths[0]], check=True)
    subprocess.run([make_picture, paths[1], "15.07.2026", "31"], check=True)
    subprocess.run([make_picture, paths[2], "20.01.2026", "-40"], check=True)
    return paths


class Screen:
    def __init__(self, folder):
        self.path = os.path.join(folder, "screen.png")

    def grab(self):
        subprocess.run(["import", "-window", "root", self.path], check=True)
        return self.path


class Informer:
    """The demo informer on a port (80: the shipped address in the informer namespace); the
    mode file chooses each answer."""

    def __init__(self, script, folder, port=80):
        self.script = script
        self.port = port
        self.mode_file = os.path.join(folder, "mode")
        self.log = os.path.join(folder, "requests.log")
        self.process = None

    def start(self, picture, mode, prepare=False):
        self.set_mode(mode)
        self.process = subprocess.Popen([self.script, "--port", str(self.port), "--picture", picture,
                                         "--mode-file", self.mode_file, "--log", self.log]
                                        + (["--prepare"] if prepare else []),
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.process.stdout.readline()  # the address line: it listens

    def stop(self):
        if self.process:
            self.process.kill()
            self.process.wait()
            self.process = None

    def set_mode(self, mode):
        with open(self.mode_file, "w") as f:
            f.write(mode)

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()


class Fetching:
    """The program started in a folder of its own (where gis.png goes), its button pressed and
    its image and bar read from the screen."""

    def __init__(self, program, wine_run, folder, screen, informer, env):
        self.program_path = program
        self.wine_run = wine_run
        self.screen = screen
        self.informer = informer
        self.env = env
        self.work = os.path.join(folder, "work")
        os.makedirs(self.work)
        self.opened = os.path.join(folder, "opened.log")
        self.program = None

    def start(self):
        os.chdir(self.work)  # the program's current directory: where gis.png goes
        self.program = Program(self.program_path, self.wine_run, self.env)
        self.origin = geometry(self.program.main)[:2]

    def weather_file(self):
        return os.path.exists(os.path.join(self.work, "gis.png"))

    def at(self, x, y):
        return self.origin[0] + x, self.origin[1] + y

    def press(self):
        xdo("mousemove", *map(str, self.at(*BUTTON_AT)))
        xdo("click", "1")

    def press_and_wait_for_request(self, settle=1.5):
        count = len(self.informer.requests())
        self.press()
        wait_for("the informer to get the request", lambda: len(self.informer.requests()) > count, 20)
        time.sleep(settle)

    def shows(self, picture):
        """Whether the image shows picture, pixel for pixel, at the image's place."""
        w, h = picture_size(picture)
        x, y = self.at(*IMAGE_AT)
        return rgb(self.screen.grab(), x, y, w, h) == rgb(picture, 0, 0, w, h)

    def image_area(self):
        x, y = self.at(*IMAGE_AT)
        return rgb(self.screen.grab(), x, y, 150, 150)

    def bar_filled(self):
        """The filled share of the progress bar: the run of the first inner pixel's colour."""
        x, y = self.at(BAR[0], BAR[1])
        row = rgb(self.screen.grab(), x, y, BAR[2], 1)[0]
        filled = next((i for i, p in enumerate(row) if p != row[0]), len(row))
        return filled / len(row)

    def close(self):
        xdo("windowactivate", "--sync", self.program.main, check=False)
        xdo("key", "--window", self.program.main, "alt+F4")

    def close_and_time(self):
        """Closes the main window; the seconds until the process ended, None if it did not."""
        self.close()
        closed = time.time()
        if not self.program.ended(timeout=30):
            return None
        return round(time.time() - closed, 1)

    def opened_pages(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().split()
