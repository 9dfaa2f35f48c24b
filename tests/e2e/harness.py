"""Shared pieces of the end-to-end tests: a private X server, a headless
office of the test's own, the real program, and X input through xdotool.

Every process is started in its own session and ended on every way out of
the test (normal end, failure, Ctrl+C, SIGTERM from CTest)."""

import contextlib
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

TWIPS_PER_PIXEL = 15


class TestFailure(Exception):
    pass


def log(message):
    print(f"[e2e {time.strftime('%H:%M:%S')}] {message}", flush=True)


def _die_with_parent():
    # Ask the kernel to end the child if the test itself is killed outright.
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def twips_centre(left, top, width, height):
    """The centre of a control given in twips, in window pixels."""
    return ((left + width // 2) // TWIPS_PER_PIXEL, (top + height // 2) // TWIPS_PER_PIXEL)


def wait_until(what, probe, timeout, interval=0.2):
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TestFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Processes:
    """Started processes, ended in reverse order on close."""

    def __init__(self):
        self._started = []

    def start(self, name, argv, env=None, **kwargs):
        log(f"starting {name}: {' '.join(argv)}")
        proc = subprocess.Popen(argv, env=env, start_new_session=True,
                                preexec_fn=_die_with_parent, **kwargs)
        self._started.append((name, proc))
        return proc

    def stop(self, proc, grace=10):
        if proc.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGTERM)
            try:
                proc.wait(grace)
            except subprocess.TimeoutExpired:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        else:
            # The leader has gone; end whatever it left in its group.
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.killpg(proc.pid, signal.SIGKILL)

    def close(self):
        while self._started:
            name, proc = self._started.pop()
            log(f"ending {name}")
            self.stop(proc)


class Session(contextlib.ExitStack):
    """One test's world: temp folder, X server, office, program."""

    def __init__(self, build_dir, deadline=None):
        super().__init__()
        self.deadline = deadline
        self.build_dir = os.path.abspath(build_dir)
        self.program = os.path.join(self.build_dir, "docuvane")
        self.procs = Processes()
        self.display = None
        self.office = None
        self.pipe = None
        self.app = None
        self.artifacts = os.path.join(self.build_dir, "e2e-artifacts")

    def __enter__(self):
        super().__enter__()
        for tool in ("Xvfb", "xdotool", "xwininfo"):
            if not shutil.which(tool):
                raise TestFailure(f"{tool} is not installed")
        if not os.access(self.program, os.X_OK):
            raise TestFailure(f"the program {self.program} has not been built")
        self.tmp = self.enter_context(tempfile.TemporaryDirectory(prefix="dv-e2e-"))
        self.callback(self.procs.close)
        # CTest ends a test that overruns with SIGTERM: clean up then too.
        previous = signal.signal(signal.SIGTERM, _raise_interrupt)
        self.callback(signal.signal, signal.SIGTERM, previous)
        # And end before CTest's own limit, which may not leave time to clean up.
        if self.deadline:
            previous_alarm = signal.signal(signal.SIGALRM, _raise_interrupt)
            signal.alarm(self.deadline)
            self.callback(signal.signal, signal.SIGALRM, previous_alarm)
            self.callback(signal.alarm, 0)
        os.makedirs(self.artifacts, exist_ok=True)
        return self

    # --- X server ------------------------------------------------------
    def start_x(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = self.procs.start(
            "Xvfb",
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as reader:
            number = reader.readline().strip()
        if not number.isdigit():
            raise TestFailure("Xvfb did not report a display")
        self.display = f":{number}"
        log(f"X server on display {self.display}")

    def x_env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY",)}
        env["DISPLAY"] = self.display
        return env

    # --- office ----------------------------------------------------------
    def start_office(self):
        try:
            import officeclient
        except ImportError as error:
            raise TestFailure(f"{sys.executable} cannot reach the office from Python "
                              f"(is python3-uno installed?): {error}") from None
        self.pipe = f"dv_e2e_{os.getpid()}_{uuid.uuid4().hex[:8]}"
        profile = os.path.join(self.tmp, "office-profile")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["HOME"] = os.path.join(self.tmp, "office-home")
        os.makedirs(env["HOME"], exist_ok=True)
        self.office_proc = self.procs.start(
            "office",
            ["soffice", "--headless", "--norestore", "--nologo", "--nolockcheck",
             "--nodefault", f"-env:UserInstallation=file://{profile}",
             f"--accept=pipe,name={self.pipe};urp;StarOffice.ComponentContext"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.office = officeclient.OfficeClient(self.pipe)

        def answered():
            if self.office_proc.poll() is not None:
                raise TestFailure(f"the office ended at start (exit {self.office_proc.returncode})")
            return self.office.try_connect()
        wait_until("the office to answer on its pipe", answered, 90, 0.5)
        self.callback(self._terminate_office)
        log(f"office answers on pipe {self.pipe}")

    def _terminate_office(self):
        if self.office is not None:
            self.office.terminate()
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.office_proc.wait(15)

    # --- the program -----------------------------------------------------
    def program_env(self, office_pipe=None, soffice="/bin/false"):
        """The program's environment: the X display, a home of its own, the
        test's office."""
        env = self.x_env()
        home = os.path.join(self.tmp, "home")
        for sub in ("", ".config", ".cache", ".local/share", "runtime"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        os.chmod(os.path.join(home, "runtime"), 0o700)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "QT_QPA_PLATFORM": "xcb",
            "DOCUVANE_OFFICE_PIPE": office_pipe or self.pipe,
            # Never start another office: the test's own one is the only one.
            "DOCUVANE_SOFFICE": soffice,
        })
        self.settings_file = os.path.join(env["XDG_CONFIG_HOME"], "Quillmoor.conf")
        return env

    def start_program(self, office_pipe=None, soffice="/bin/false", arguments=()):
        env = self.program_env(office_pipe, soffice)
        self.app_log = open(os.path.join(self.artifacts, "program.log"), "w")
        self.callback(self.app_log.close)
        self.app = self.procs.start("docuvane", [self.program, *arguments], env=env,
                                    stdout=self.app_log, stderr=subprocess.STDOUT)
        return self.app

    def check_program_alive(self):
        if self.app.poll() is not None:
            raise TestFailure(f"the program ended unexpectedly (exit {self.app.returncode});"
                              f" see {self.app_log.name}")

    # --- X windows ---------------------------------------------------------
    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.x_env(), capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise TestFailure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def windows_named(self, pattern):
        """Visible windows whose name matches the pattern."""
        out = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False)
        return [int(w) for w in out.split()]

    def geometry(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.x_env(),
                             capture_output=True, text=True, timeout=30).stdout
        width = re.search(r"Width: (\d+)", out)
        height = re.search(r"Height: (\d+)", out)
        if not (width and height):
            raise TestFailure(f"xwininfo could not read window {window}")
        return int(width.group(1)), int(height.group(1))

    def window_name(self, window):
        return self.xdotool("getwindowname", str(window)).rstrip("\n")

    def wait_main_window(self, timeout=60):
        def probe():
            self.check_program_alive()
            found = self.windows_named("^Docuvane$")
            return found[0] if len(found) == 1 else None
        window = wait_until("the window titled Docuvane", probe, timeout)
        log(f"main window {window}")
        return window

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", str(window), "--sync", str(x), str(y))
        self.xdotool("click", "1")

    def wait_box(self, main_window, timeout, what):
        """A message box of the program: a visible window other than the main
        one. Returns (window, title)."""
        def probe():
            self.check_program_alive()
            for title in ("^Docuvane$", "^Application Error$"):
                for window in self.windows_named(title):
                    if window != main_window:
                        return window, title.strip("^$")
            return None
        return wait_until(what, probe, timeout)

    def press(self, window, key):
        self.xdotool("windowactivate", "--sync", str(window), check=False)
        self.xdotool("windowfocus", "--sync", str(window), check=False)
        self.xdotool("key", "--clearmodifiers", key)

    def wait_gone(self, window, timeout=20):
        def probe():
            result = subprocess.run(["xwininfo", "-id", str(window)], env=self.x_env(),
                                    capture_output=True, text=True)
            return result.returncode != 0 or "IsViewable" not in result.stdout
        wait_until(f"window {window} to close", probe, timeout)

    def screenshot(self, window, path):
        tool = shutil.which("import-im6.q16") or "/usr/bin/import-im6.q16"
        subprocess.run([tool, "-window", str(window), "-strip", path], env=self.x_env(),
                       check=True, timeout=60)
        log(f"screenshot {path}")


    def screenshot_with_popups(self, window, path):
        """The screen around a window, so that a menu it opened shows too."""
        out = self.xdotool("getwindowgeometry", str(window))
        position = re.search(r"Position: (\d+),(\d+)", out)
        width, height = self.geometry(window)
        left, top = (int(position.group(1)), int(position.group(2))) if position else (0, 0)
        crop = f"{width + 260}x{height + 120}+{max(left - 10, 0)}+{max(top - 10, 0)}"
        tool = shutil.which("import-im6.q16") or "/usr/bin/import-im6.q16"
        subprocess.run([tool, "-window", "root", "-crop", crop, "+repage", "-strip", path],
                       env=self.x_env(), check=True, timeout=60)
        log(f"screenshot {path}")


def _raise_interrupt(signum, frame):
    raise KeyboardInterrupt(f"signal {signum}")


def run(main):
    """Runs a test's main(build_dir) and turns the outcome into an exit code."""
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} BUILD_DIR", file=sys.stderr)
        return 2
    try:
        main(sys.argv[1])
    except TestFailure as failure:
        log(f"FAILED: {failure}")
        return 1
    except KeyboardInterrupt as interrupt:
        log(f"interrupted: {interrupt}")
        return 1
    log("passed")
    return 0
