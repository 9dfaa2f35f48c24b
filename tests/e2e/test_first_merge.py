#!/usr/bin/env python3
"""A new user's first merge, driven with real X input: "Load Sample/Example
Files", No to the question, "Start Importing To Writer", wait for "Done.",
then the merged Writer document holds every sample's text once, in list
order.

Set DOCUVANE_UPDATE_SCREENSHOT=PATH to also save the window with the samples
loaded there (the README's picture is docs/screenshot.png)."""

import os
import re
import shutil
import sys

import harness

# The buttons' places in twips (left, top, width, height).
LOAD_SAMPLES = (4080, 3270, 3840, 405)
START_IMPORT = (120, 3780, 7800, 405)
FILE_LIST = (120, 120, 6840, 2535)

LIST_LABEL = re.compile(r"^(?:[•◦▪‣·\-–*]|\d+[.)])\s*")


def lines_of(text):
    """Non-empty lines, whitespace collapsed, list labels dropped: what a
    paste may change without changing the content."""
    result = []
    for line in text.replace("\r", "\n").split("\n"):
        line = " ".join(line.split())
        line = LIST_LABEL.sub("", line)
        if line:
            result.append(line)
    return result


def joined_hint(merged, line):
    """Names a merged line that holds the line run together with other text."""
    for candidate in merged:
        if candidate != line and (candidate.startswith(line) or candidate.endswith(line)):
            return f"; it may be run together with other text in {candidate!r}"
    return ""


def check_merged(merged, samples):
    """Each sample's lines appear in the merged lines in order, the samples in
    list order, and each sample's first and last line exactly once."""
    position = 0
    for name, lines in samples:
        if not lines:
            raise harness.TestFailure(f"sample {name} has no text")
        for edge in (lines[0], lines[-1]):
            count = merged.count(edge)
            if count != 1:
                raise harness.TestFailure(
                    f"{name}: the line {edge!r} occurs {count} times in the merged document"
                    f"{joined_hint(merged, edge) if count == 0 else ''}")
        for line in lines:
            try:
                position = merged.index(line, position) + 1
            except ValueError:
                raise harness.TestFailure(
                    f"{name}: the line {line!r} is missing or out of order in the merged "
                    f"document{joined_hint(merged, line)}") from None
        harness.log(f"found {name}: {len(lines)} lines in order")


def main(build_dir):
    samples_dir = os.path.join(os.path.abspath(build_dir), "Samples")
    sample_files = sorted(os.listdir(samples_dir), key=lambda n: (n.casefold(), n))
    if len(sample_files) < 5:
        raise harness.TestFailure(f"expected the shipped samples in {samples_dir}")

    with harness.Session(build_dir, deadline=540) as s:
        s.start_x()
        s.start_office()
        s.start_program()
        window = s.wait_main_window()

        s.click(window, *harness.twips_centre(*LOAD_SAMPLES))
        box, title = s.wait_box(window, 60, "the sample question")
        if title != "Docuvane":
            s.screenshot(box, os.path.join(s.artifacts, "unexpected-box.png"))
            raise harness.TestFailure(f"a box titled {title!r} appeared instead of the question")
        harness.log("answering No to the sample question")
        s.press(box, "n")
        s.wait_gone(box)
        # The samples were recorded at start-up in the test's own settings.
        with open(s.settings_file, encoding="utf-8") as f:
            if not re.search(r"^Snapshot=.+", f.read(), re.MULTILINE):
                raise harness.TestFailure(f"no Snapshot recorded in {s.settings_file}")
        harness.time.sleep(0.5)  # let the window repaint where the box was

        shot = os.path.join(s.artifacts, "samples-loaded.png")
        s.screenshot(window, shot)
        target = os.environ.get("DOCUVANE_UPDATE_SCREENSHOT")
        if target:
            shutil.copyfile(shot, target)
            harness.log(f"saved the screenshot as {target}")

        # The list's context menu, for the README's second picture.
        x, y = harness.twips_centre(*FILE_LIST)
        s.xdotool("mousemove", "--window", str(window), "--sync", str(x // 2), str(y))
        s.xdotool("click", "3")
        harness.time.sleep(1.0)
        menu_shot = os.path.join(s.artifacts, "context-menu.png")
        s.screenshot_with_popups(window, menu_shot)
        menu_target = os.environ.get("DOCUVANE_UPDATE_MENU_SCREENSHOT")
        if menu_target:
            shutil.copyfile(menu_shot, menu_target)
            harness.log(f"saved the context menu's screenshot as {menu_target}")
        s.xdotool("key", "Escape")
        harness.time.sleep(0.5)

        s.click(window, *harness.twips_centre(*START_IMPORT))
        box, title = s.wait_box(window, 300, "Done.")
        if title != "Docuvane":
            s.screenshot(box, os.path.join(s.artifacts, "error-report.png"))
            raise harness.TestFailure(
                f"the run showed an error report (see {s.artifacts}/error-report.png)")
        harness.log("the run ended with its box")
        s.screenshot(box, os.path.join(s.artifacts, "done.png"))

        # The merged document is the one Writer document not loaded from a file.
        new_documents = [doc for url, doc in s.office.text_documents() if not url]
        if len(new_documents) != 1:
            raise harness.TestFailure(
                f"expected one new Writer document, found {len(new_documents)}")
        document = new_documents[0]
        # The report's table and the garden page's picture came across too.
        tables = document.getTextTables().getCount()
        pictures = s.office.picture_count(document)
        harness.log(f"merged document: {tables} table(s), {pictures} picture(s)")
        if tables < 1 or pictures < 1:
            raise harness.TestFailure("the merged document lacks the report's table or the "
                                      "garden picture")
        merged_path = os.path.join(s.artifacts, "merged.txt")
        s.office.store_as_text(document, merged_path)
        with open(merged_path, encoding="utf-8-sig") as f:
            merged = lines_of(f.read())

        s.press(box, "Return")
        s.wait_gone(box)

        expected = []
        for name in sample_files:
            text = s.office.text_of_file(os.path.join(samples_dir, name),
                                         os.path.join(s.tmp, name + ".txt"))
            expected.append((name, lines_of(text)))
        check_merged(merged, expected)
        s.check_program_alive()


if __name__ == "__main__":
    sys.exit(harness.run(main))
