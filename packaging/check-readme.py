#!/usr/bin/env python3
"""Replays the "$ " commands of the README's tour at a real terminal and compares the screen.

Usage: check-readme.py README.md DIRECTORY_HOLDING_XEL

The tour's examples are transcripts: indented blocks of "$ command" lines, each followed by what
the terminal shows. This runs every command in order in an empty directory, in a bash inside a
detached tmux pane (so standard input, output and error are a terminal, as for the reader), and
compares the whole screen history with the transcripts, line by line.
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOCKET = "xel-readme-check"  # a tmux server of our own, apart from any the user runs
SKIPPED = 77  # the exit status of a check that could not run here


def tour_transcript(readme_text):
    tour = readme_text[readme_text.index("## Tour"):]
    blocks, block = [], None
    for line in tour.split("\n"):
        if line.startswith("    "):
            block = (block or []) + [line[4:]]
        elif line == "" and block is not None:
            block.append("")
        elif block is not None:
            blocks.append(block)
            block = None
    if block is not None:
        blocks.append(block)
    transcript = []
    for block in blocks:
        while block and block[-1] == "":
            block.pop()
        if block and block[0].startswith("$ "):  # command blocks only, not install hints
            transcript += block
    return [line.rstrip() for line in transcript]


def tmux(*arguments):
    return subprocess.run(["tmux", "-L", SOCKET, *arguments], capture_output=True, text=True,
                          check=False).stdout


def screen_history():
    lines = tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "readme").rstrip("\n").split("\n")
    return [line.rstrip() for line in lines]


def wait_for_prompt(seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(0.1)
        if screen_history()[-1] == "$":
            return True
    return False


def main():
    readme, xel_directory = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(readme, encoding="utf-8") as file:
        transcript = tour_transcript(file.read())
    commands = [line[2:] for line in transcript if line.startswith("$ ")]
    work = tempfile.mkdtemp(prefix="xel-readme-")
    try:
        tmux("kill-server")
        tmux("new-session", "-d", "-s", "readme", "-x", "200", "-y", "50",
             "env -i HOME=%s TERM=xterm LANG=C.UTF-8 PATH=%s:/usr/bin:/bin bash --norc --noprofile"
             % (work, xel_directory))
        tmux("set-option", "-t", "readme", "history-limit", "100000")
        tmux("send-keys", "-t", "readme", "-l", "cd %s; PS1='$ '; clear" % work)
        tmux("send-keys", "-t", "readme", "Enter")
        if not wait_for_prompt():
            print("readme: tmux shows no shell prompt here, so the tour is not replayed")
            return SKIPPED
        tmux("clear-history", "-t", "readme")
        for command in commands:
            tmux("send-keys", "-t", "readme", "-l", command)
            tmux("send-keys", "-t", "readme", "Enter")
            if not wait_for_prompt():
                print("FAIL: no prompt after: " + command)
                return 1
        shown = screen_history()
    finally:
        tmux("kill-server")
        shutil.rmtree(work, ignore_errors=True)
    while shown and shown[-1] in ("$", ""):
        shown.pop()
    while shown and shown[0] == "":
        shown.pop(0)
    difference = list(difflib.unified_diff(transcript, shown, "README.md", "terminal", lineterm=""))
    if difference:
        print("\n".join(difference))
        print("readme: 0 passed, 1 failed")
        return 1
    print("readme: the %d commands of the tour show what the README says" % len(commands))
    print("readme: 1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
