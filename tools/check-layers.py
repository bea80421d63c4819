#!/usr/bin/env python3
"""Reads the #include lines of src/ and fails when one runs against the layers.

The layers, from the top: driver, files, convert, detect, report, platform. A folder includes its
own headers and those of the folders the table below allows. Besides, a few records are read
across the layers by name: the run's settings and the handle probes of driver/, and the current
file's state that the status lines show. The kernel (convert/ and detect/) includes nothing from
above it: it reaches the files it converts through the port it is handed (convert/file_port.h).

Usage: tools/check-layers.py [source directory]   (default: src/ beside this tool)
"""
import pathlib
import re
import sys

# Folder -> the folders whose headers it may include.
ALLOWED_FOLDERS = {
    "driver": {"driver", "files", "convert", "detect", "report", "platform"},
    "files": {"files", "convert", "detect", "report", "platform"},
    "convert": {"convert", "detect"},
    "detect": {"detect"},
    "report": {"report", "platform"},
    "platform": {"platform"},
}

# Single headers that a folder may include beyond its folders, and why.
ALLOWED_HEADERS = {
    "files": {
        "driver/run_settings.h",   # the settings of the run
        "driver/handle_probes.h",  # isDiskFile, isConsoleOutput
        "driver/options.h",        # upperCaseSjis: arguments are uppercased as option words are
    },
    "report": {
        "driver/run_settings.h",
        "driver/handle_probes.h",
        "files/current_file.h",  # the path and the flags the status lines show
    },
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def violations(source_root):
    found = []
    for path in sorted(source_root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(source_root).as_posix()
        folder = relative.split("/")[0]
        if folder not in ALLOWED_FOLDERS:
            found.append(f"{relative}: in no layer (add its folder to tools/check-layers.py)")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(1)
            target = header.split("/")[0] if "/" in header else None
            if target is None or target not in ALLOWED_FOLDERS:
                continue  # a header of the tool chain, or one beside the file
            if target in ALLOWED_FOLDERS[folder] or header in ALLOWED_HEADERS.get(folder, set()):
                continue
            found.append(f"{relative}:{number}: {folder}/ may not include {header}")
    return found


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "src"
    source_root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    if not source_root.is_dir():
        print(f"check-layers: no source directory {source_root}", file=sys.stderr)
        return 2
    found = violations(source_root)
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"check-layers: {len(found)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
