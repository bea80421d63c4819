#!/usr/bin/env python3
"""How often each detector names the right code, names a wrong one, or names none, on the
labelled corpus of tests/corpus/make_detection_corpus.py, by length:

    bench/detection_table.py [--xel build/release/xel] [--seed N] [--scale N] [--corpus DIR]
                             [--by-code] [--examples N]

xel is asked with /G (the dry run), beside `nkf --guess` and `uchardet` (a peer that is not
installed is left out of the table). A wrong verdict is another code named: the conversion that
follows garbles the file. For a binary file the right verdict is "binary"; ASCII, unknown and
"cannot identify" count as unidentified.
"""
import argparse
import collections
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "tests", "corpus", "make_detection_corpus.py")
LENGTHS = ["<=32 B", "33-256 B", "257 B-2 KiB", "2-16 KiB", "16-64 KiB"]

XEL_NAMES = {"Shift-JIS": "sjis", "EUC": "euc", "JIS": "jis", "UTF-8": "utf8", "Binary": "binary",
             "Unknown": None, "Ascii": None}
NKF_NAMES = {"Shift_JIS": "sjis", "CP932": "sjis", "EUC-JP": "euc", "eucJP-ms": "euc", "CP51932": "euc",
             "ISO-2022-JP": "jis", "UTF-8": "utf8", "BINARY": "binary", "ASCII": None}
UCHARDET_NAMES = {"SHIFT_JIS": "sjis", "EUC-JP": "euc", "ISO-2022-JP": "jis", "UTF-8": "utf8", "ASCII": None,
                  "unknown": None}


def in_batches(names, size=400):
    for i in range(0, len(names), size):
        yield names[i:i + size]


def run_xel(binary, directory, names):
    verdicts = {}
    for batch in in_batches(names):
        out = subprocess.run([binary, "/G", "/QQ", "/W"] + batch, cwd=directory, capture_output=True).stdout
        for line in out.decode("utf-8", "replace").splitlines():
            fields = line.split("\t")
            verdicts[fields[0]] = XEL_NAMES.get(fields[1], "other:" + fields[1])
    return verdicts


def run_peer(command, table, directory, names):
    verdicts = {}
    for name in names:
        out = subprocess.run(command + [name], cwd=directory, capture_output=True).stdout
        word = out.decode("utf-8", "replace").strip().split(" ")[0] if out.strip() else "unknown"
        verdicts[name] = table.get(word, "other:" + word)
    return verdicts


def score(labels, verdicts, key):
    table = collections.defaultdict(lambda: [0, 0, 0])
    for name, code, length, *_ in labels:
        got = verdicts.get(name)
        cell = table[key(code, length)]
        cell[0 if got == code else 2 if got is None else 1] += 1
    return table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--xel", default=os.path.join(HERE, "..", "build", "release", "xel"))
    parser.add_argument("--seed", type=int, default=25)
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--corpus", help="an existing corpus directory (else one is generated)")
    parser.add_argument("--by-code", action="store_true", help="one table per labelled code")
    parser.add_argument("--examples", type=int, default=0, help="list files xel leaves unidentified or names wrong")
    args = parser.parse_args()

    scratch = None
    directory = args.corpus
    if directory is None:
        scratch = tempfile.mkdtemp(prefix="xel-detection-")
        directory = scratch
        made = subprocess.run([sys.executable, GENERATOR, directory, "--seed", str(args.seed), "--scale",
                               str(args.scale)])
        if made.returncode != 0:
            sys.exit(made.returncode)
    try:
        with open(os.path.join(directory, "labels.tsv")) as f:
            labels = [line.rstrip("\n").split("\t") for line in f]
        names = [row[0] for row in labels]
        tools = [("xel", run_xel(os.path.abspath(args.xel), directory, names))]
        if shutil.which("nkf"):
            tools.append(("nkf", run_peer(["nkf", "--guess"], NKF_NAMES, directory, names)))
        else:
            print("nkf is not installed: left out", file=sys.stderr)
        if shutil.which("uchardet"):
            tools.append(("uchardet", run_peer(["uchardet"], UCHARDET_NAMES, directory, names)))
        else:
            print("uchardet is not installed: left out", file=sys.stderr)

        codes = sorted({row[1] for row in labels}) if args.by_code else ["all"]
        for code in codes:
            chosen = [row for row in labels if code in ("all", row[1])]
            print(f"\n{len(chosen)} files ({code}); correct / wrong / unidentified\n")
            print("| tool | " + " | ".join(LENGTHS) + " |")
            print("|---" * (len(LENGTHS) + 1) + "|")
            for tool, verdicts in tools:
                table = score(chosen, verdicts, lambda c, length: length)
                cells = [" / ".join(str(n) for n in table[length]) for length in LENGTHS]
                print(f"| {tool} | " + " | ".join(cells) + " |")

        if args.examples:
            xel = tools[0][1]
            for title, wanted in (("named wrong", lambda row, got: got is not None and got != row[1]),
                                  ("left unidentified", lambda row, got: got is None)):
                hits = [row for row in labels if wanted(row, xel.get(row[0]))]
                print(f"\nxel {title}: {len(hits)}")
                for row in hits[:args.examples]:
                    with open(os.path.join(directory, row[0]), "rb") as f:
                        data = f.read(48)
                    print("  " + "  ".join(row[1:]) + f"  ({xel.get(row[0])})  {data.hex(' ')}")
    finally:
        if scratch:
            shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
