#!/usr/bin/env python3
"""What a desktop does: first "docuvane merge" with a display and the
window's office running, which must leave that office, the screen and the
window's pipe alone; then "docuvane FILE..." (the menu entry's %F, "Open
With Docuvane"), which opens the window with those files in its list, in
the order given, so that "Start Importing To Writer" merges exactly them
into a Writer document in the window's office."""

import os
import shutil
import subprocess
import sys

import harness
from test_first_merge import START_IMPORT, check_merged, lines_of


def main(build_dir):
    samples_dir = os.path.join(os.path.abspath(build_dir), "Samples")
    with harness.Session(build_dir, deadline=270) as s:
        s.start_x()
        s.start_office()
        # The files a file manager hands over; one name is not UTF-8.
        letter = os.path.join(samples_dir, "01 Letter.doc")
        packing = os.path.join(s.tmp.encode(), b"packing \xe9.rtf")
        shutil.copyfile(os.path.join(samples_dir, "04 Packing List.rtf"), packing)

        # A command-line run first, with the display and the window's pipe set.
        env = s.program_env(soffice="soffice")
        merged_by_command = os.path.join(s.tmp, "by-command.odt")
        run = subprocess.run([s.program, "merge", "-o", merged_by_command, letter], env=env,
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            raise harness.TestFailure(f"docuvane merge failed ({run.returncode}): {run.stderr}")
        if s.office.text_documents():
            raise harness.TestFailure("docuvane merge left documents in the window's office")
        shown = s.windows_named("LibreOffice|Writer|Start Center")
        if shown:
            raise harness.TestFailure(f"docuvane merge showed office windows: {shown}")
        harness.log("the command line left the window's office and the screen alone")

        s.start_program(arguments=[packing.decode("utf-8", "surrogateescape"), letter])
        window = s.wait_main_window()
        s.click(window, *harness.twips_centre(*START_IMPORT))
        box, title = s.wait_box(window, 120, "Done.")
        if title != "Docuvane":
            s.screenshot(box, os.path.join(s.artifacts, "open-with-error.png"))
            raise harness.TestFailure("the run showed an error report")
        new_documents = [doc for url, doc in s.office.text_documents() if not url]
        if len(new_documents) != 1:
            raise harness.TestFailure(
                f"expected one new Writer document, found {len(new_documents)}")
        merged_path = os.path.join(s.tmp, "open-with.txt")
        s.office.store_as_text(new_documents[0], merged_path)
        with open(merged_path, encoding="utf-8-sig") as f:
            merged = lines_of(f.read())
        s.press(box, "Return")
        s.wait_gone(box)
        expected = []
        # The copy's text is its original's.
        for name, path in (("packing", os.path.join(samples_dir, "04 Packing List.rtf")),
                           ("letter", letter)):
            text = s.office.text_of_file(path, os.path.join(s.tmp, name + ".txt"))
            expected.append((name, lines_of(text)))
        check_merged(merged, expected)
        s.check_program_alive()


if __name__ == "__main__":
    sys.exit(harness.run(main))
