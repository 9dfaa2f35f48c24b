#!/usr/bin/env python3
"""No office to be had: the program's question box appears (titled Docuvane),
answering No ends the program, and the main window is never shown."""

import sys

import harness


def main(build_dir):
    with harness.Session(build_dir, deadline=150) as s:
        s.start_x()
        # A pipe nobody serves and an office program that cannot start.
        s.start_program(office_pipe=f"dv_e2e_nobody_{harness.os.getpid()}", soffice="/bin/false")

        def probe():
            s.check_program_alive()
            for window in s.windows_named("^Docuvane$"):
                if s.geometry(window) == (536, 322):
                    raise harness.TestFailure("the main window was shown without an office")
                return window
            return None

        box = harness.wait_until("the office-suite question", probe, 90)
        harness.log(f"question box {box} ({s.geometry(box)[0]} x {s.geometry(box)[1]})")
        s.screenshot(box, harness.os.path.join(s.artifacts, "no-office.png"))
        s.press(box, "n")
        try:
            code = s.app.wait(30)
        except harness.subprocess.TimeoutExpired:
            raise harness.TestFailure("the program did not end after No")
        harness.log(f"program ended with exit code {code}")
        if code != 0:
            raise harness.TestFailure(f"the program ended with exit code {code}")


if __name__ == "__main__":
    sys.exit(harness.run(main))
