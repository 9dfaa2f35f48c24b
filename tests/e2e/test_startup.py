#!/usr/bin/env python3
"""The real program under Xvfb, with an office of the test's own: its window
is titled "Docuvane" and has a client area of 536 x 322 pixels."""

import sys

import harness


def main(build_dir):
    with harness.Session(build_dir, deadline=150) as s:
        s.start_x()
        s.start_office()
        s.start_program()
        window = s.wait_main_window()
        title = s.window_name(window)
        if title != "Docuvane":
            raise harness.TestFailure(f"window title is {title!r}")
        size = s.geometry(window)
        if size != (536, 322):
            raise harness.TestFailure(f"client area is {size[0]} x {size[1]}, not 536 x 322")
        harness.log("window titled Docuvane, 536 x 322")


if __name__ == "__main__":
    sys.exit(harness.run(main))
