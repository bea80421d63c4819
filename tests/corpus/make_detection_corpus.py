#!/usr/bin/env python3
"""Writes a labelled corpus for code detection: real text from the dictionaries and manual
pages installed on this machine, in Shift-JIS, EUC, JIS and UTF-8, at five lengths, laid out as
dictionary lines, CSV, C code, logs, mail and prose; beside it UTF-8 text of European manual
pages (accented letters, symbols, Cyrillic) and slices of binary files.

    make_detection_corpus.py DIRECTORY [--seed N] [--scale N]

writes the files into DIRECTORY and their labels into DIRECTORY/labels.tsv, one line a file:
name, code (sjis, euc, jis, utf8, binary), length class, layout, source. A binary slice that
reads whole as text in one of the codes is drawn again: it is a text. The same seed on the same
machine (the same packages installed) writes the same files. Exits with 77 and the reason on standard error when the
Japanese text it needs is not installed (the mecab-ipadic and skkdic packages).
"""
import argparse
import glob
import gzip
import os
import random
import re
import sys
import unicodedata

LENGTHS = [("<=32 B", 4, 32), ("33-256 B", 33, 256), ("257 B-2 KiB", 257, 2048),
           ("2-16 KiB", 2049, 16384), ("16-64 KiB", 16385, 65536)]
JAPANESE_CODES = ["sjis", "euc", "jis", "utf8"]
LAYOUTS = ["dictionary", "csv", "c", "log", "mail", "prose"]

SKK = ["/usr/share/skk/SKK-JISYO.L", "/usr/share/skk/SKK-JISYO.M", "/usr/share/skk/SKK-JISYO"]
MECAB = "/usr/share/mecab/dic/ipadic"


def read_lines(path, encoding):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        return f.read().decode(encoding, errors="replace").splitlines()


def encodable(text):
    """Keeps the characters that Shift-JIS, EUC and JIS all hold; others become a blank."""
    out = []
    for ch in text:
        if ch < "\x80":
            out.append(ch if ch >= " " or ch == "\t" else " ")
            continue
        try:
            ch.encode("euc_jp")
            ch.encode("shift_jis")
            out.append(ch)
        except UnicodeEncodeError:
            out.append(" ")
    return "".join(out)


def manual_text(paths):
    """The running text of roff pages: requests dropped, font escapes removed."""
    lines = []
    for path in paths:
        for line in read_lines(path, "utf-8"):
            if line.startswith((".", "'")):
                line = re.sub(r'^\.(SH|SS|TP|IP|B|I|BR|IR|RB|BI)\s*', "", line) if line[1:3] in (
                    "SH", "SS", "B ", "I ", "BR", "IR", "RB", "BI") else ""
            line = re.sub(r"\\f[BIRP]|\\f\(..|\\[-&e]|\\\(..|\\", "", line).replace('"', "").strip()
            if line:
                lines.append(line)
    return lines


# Half-width katakana, as legacy CSV files hold readings: the full-width form of each half-width
# character (and of each with a voicing mark) maps back to it.
def half_width_table():
    table = {}
    for point in range(0xFF66, 0xFF9E):
        half = chr(point)
        table[unicodedata.normalize("NFKC", half)] = half
        for mark in ("\uFF9E", "\uFF9F"):
            full = unicodedata.normalize("NFKC", half + mark)
            if len(full) == 1:
                table[full] = half + mark
    for point in range(0xFF61, 0xFF66):
        table.setdefault(unicodedata.normalize("NFKC", chr(point)), chr(point))
    table["ー"] = "ｰ"
    return table


HALF = half_width_table()


def to_half_width(text):
    return "".join(HALF.get(ch, ch) if "\u30A0" <= ch <= "\u30FF" or ch in "。「」、・ー" else ch for ch in text)


class Sources:
    def __init__(self):
        skk = next((p for p in SKK if os.path.isfile(p)), None)
        mecab = sorted(glob.glob(os.path.join(MECAB, "*.csv")))
        if skk is None or not mecab:
            sys.exit(77)
        self.skk = [l for l in read_lines(skk, "euc_jp") if l]
        self.mecab = []
        for path in mecab:
            self.mecab.extend(l for l in read_lines(path, "euc_jp") if l)
        japanese = sorted(glob.glob("/usr/share/man/ja/man*/*.gz"))
        tutor = sorted(glob.glob("/usr/share/vim/vim*/tutor/tutor.ja.utf-8"))
        self.prose = [encodable(l) for l in manual_text(japanese)] + \
            [encodable(l) for p in tutor for l in read_lines(p, "utf-8") if l.strip()]
        if not self.prose:
            self.prose = [l.split(",")[0] + "は" + l.split(",")[-2] + "と読む。" for l in self.mecab[::500]]
        self.words = [l.split(",")[0] for l in self.mecab]
        self.readings = [l.split(",")[-2] for l in self.mecab if len(l.split(",")) > 11]
        european = []
        for language in ("de", "fr", "es", "pl", "cs", "ru", "it", "pt", "sv", "hu", "tr", "uk"):
            pages = sorted(glob.glob(f"/usr/share/man/{language}/man1/*.gz"))[:12]
            european.extend(manual_text(pages))
        self.european = [l for l in european if any(ch >= "\x80" for ch in l)]


def layout_text(kind, rng, src, target):
    """Unicode text of one layout, somewhat longer than target characters."""
    out = []
    size = 0

    def add(line):
        nonlocal size
        out.append(line)
        size += len(line) + 1

    if kind == "dictionary":
        lines = src.skk if rng.random() < 0.5 else src.mecab
        start = rng.randrange(len(lines))
        while size < target and start < len(lines):
            add(lines[start])
            start += 1
    elif kind == "csv":
        half = rng.random() < 0.5
        number = rng.randrange(1, 90000)
        while size < target:
            i = rng.randrange(len(src.readings))
            reading = src.readings[i]
            if half:
                reading = to_half_width(reading)
                if rng.random() < 0.5:  # a transfer list: number, reading, amount
                    add(f"{number},{reading},{rng.randrange(100, 99999) * 10}")
                    number += 1
                    continue
            add(f"{number},{rng.choice(src.words)},{reading},{rng.randrange(1, 999)}")
            number += 1
    elif kind == "c":
        add("#include <stdio.h>")
        while size < target:
            r = rng.random()
            if r < 0.4:
                add(f"/* {rng.choice(src.prose)} */")
            elif r < 0.7:
                add(f'    printf("{rng.choice(src.words)}: %d\\n", count);')
            else:
                add(f'static const char *message_{rng.randrange(999)} = "{rng.choice(src.words)}";')
    elif kind == "log":
        second = rng.randrange(86400)
        while size < target:
            level = rng.choice(["INFO", "WARN", "ERROR", "DEBUG"])
            text = rng.choice(src.words) if rng.random() < 0.5 else rng.choice(src.prose)
            add(f"2026-01-{rng.randrange(1, 29):02d} {second // 3600:02d}:{second // 60 % 60:02d}:"
                f"{second % 60:02d} [{level}] {text}")
            second = (second + rng.randrange(1, 90)) % 86400
    elif kind == "mail":
        add("From: tanaka@example.jp")
        add(f"Subject: {rng.choice(src.words)}")
        add("")
        while size < target:
            add(rng.choice(src.prose))
    else:
        start = rng.randrange(len(src.prose))
        while size < target:
            add(src.prose[start % len(src.prose)])
            start += 1
    text = "\n".join(out) + "\n"
    if kind == "csv" and rng.random() < 0.3:
        text = text.replace("\n", "\r\n")
    return text


def encode_jis(text, kana_shift):
    """JIS as a 7-bit writer makes it: ESC $ B for double-byte characters, ESC ( B back to ASCII,
    half-width katakana between SO and SI (kana_shift) or after ESC ( I."""
    out = bytearray()
    mode = "ascii"

    def switch(want):
        nonlocal mode
        if mode == "kana" and kana_shift and want != "kana":
            out.append(0x0F)
            mode = "ascii"
        if mode == want:
            return
        if want == "kanji":
            out.extend(b"\x1b$B")
        elif want == "kana" and kana_shift:
            if mode == "kanji":
                out.extend(b"\x1b(B")
            out.append(0x0E)
        elif want == "kana":
            out.extend(b"\x1b(I")
        else:
            out.extend(b"\x1b(B")
        mode = want

    for ch in text:
        if ch < "\x80":
            switch("ascii")
            out.extend(ch.encode("ascii"))
        elif "\uFF61" <= ch <= "\uFF9F":
            switch("kana")
            out.append(ch.encode("euc_jp")[1] - 0x80)
        else:
            switch("kanji")
            pair = ch.encode("euc_jp")
            out.extend(bytes([pair[0] - 0x80, pair[1] - 0x80]))
    switch("ascii")
    return bytes(out)


def encode(text, code, kana_shift):
    if code == "sjis":
        return text.encode("shift_jis")
    if code == "euc":
        return text.encode("euc_jp")
    if code == "jis":
        return encode_jis(text, kana_shift)
    return text.encode("utf-8")


def piece(text, code, low, high, rng, kana_shift):
    """The longest start of text at a line or character boundary whose encoding is at most a
    length drawn from [low, high] bytes, that holds a character from 80h; None if none."""
    limit = rng.randint(low, high)
    if len(text) > 4 * high:
        start = text.find("\n", rng.randrange(len(text) - 2 * high)) + 1
        text = text[start:]
    lo, hi = 0, min(len(text), limit)
    while lo < hi:  # the longest prefix that fits
        mid = (lo + hi + 1) // 2
        if len(encode(text[:mid], code, kana_shift)) <= limit:
            lo = mid
        else:
            hi = mid - 1
    chosen = text[:lo]
    data = encode(chosen, code, kana_shift)
    if len(data) < low or not any(ch >= "\x80" for ch in chosen):
        return None
    return data


def japanese_files(rng, src, count):
    for name, low, high in LENGTHS:
        for code in JAPANESE_CODES:
            made = 0
            while made < count:
                kind = LAYOUTS[made % len(LAYOUTS)]
                text = layout_text(kind, rng, src, high + 64)
                if rng.random() < 0.15:
                    text = to_half_width(text)
                kana_shift = rng.random() < 0.5
                data = piece(text, code, low, high, rng, kana_shift)
                if data is None:
                    continue
                made += 1
                yield code, name, kind, "japanese", data


def european_files(rng, src, count):
    if not src.european:
        return
    for name, low, high in LENGTHS:
        made = 0
        while made < count:
            kind = ["c", "log", "prose"][made % 3]
            start = rng.randrange(len(src.european))
            lines = []
            for k in range(high // 20 + 2):
                line = src.european[(start + k) % len(src.european)]
                lines.append(f"/* {line} */" if kind == "c" else f"2026-01-05 10:00:{k % 60:02d} {line}"
                             if kind == "log" else line)
            data = piece("\n".join(lines) + "\n", "utf8", low, high, rng, False)
            if data is None:
                continue
            made += 1
            yield "utf8", name, kind, "european", data


def binary_sources():
    elf = []
    for path in sorted(glob.glob("/usr/bin/*"))[:400]:
        try:
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    elf.append(path)
        except OSError:
            pass
    png = sorted(glob.glob("/usr/share/icons/*/*/*/*.png"))[:400]
    gz = sorted(glob.glob("/usr/share/man/man1/*.gz"))[:400]
    return [("elf", elf), ("png", png), ("gzip", gz)]


def reads_as_text(data):
    """Printable ASCII, or whole Shift-JIS, EUC or UTF-8 text without a binary control (a ^Z
    may end it)."""
    if any(b < 0x20 and b not in (9, 10, 13) or b == 0x7F for b in data.rstrip(b"\x1a")):
        return False
    for codec in ("ascii", "shift_jis", "cp932", "euc_jp", "utf-8"):
        try:
            data.decode(codec)
            return True
        except UnicodeDecodeError:
            pass
    return False


def binary_files(rng, count):
    sources = [(kind, paths) for kind, paths in binary_sources() if paths]
    for name, low, high in LENGTHS:
        made = 0
        while made < count:
            length = rng.randint(low, high)
            kind = "random" if made % 4 == 3 or not sources else sources[made % 4 % len(sources)][0]
            if kind == "random":
                data = bytes(rng.randrange(256) for _ in range(length))
            else:
                paths = [p for p in dict(sources)[kind] if os.path.getsize(p) >= length]
                if not paths:
                    paths = [p for p in dict(sources)["elf"] if os.path.getsize(p) >= length] if "elf" in dict(
                        sources) else []
                if not paths:
                    continue
                with open(rng.choice(paths), "rb") as f:
                    whole = f.read()
                start = 0 if rng.random() < 0.5 else rng.randrange(len(whole) - length + 1)
                data = whole[start:start + length]
            if reads_as_text(data):
                continue  # a slice that reads whole as text in some code is text, not a binary sample
            made += 1
            yield "binary", name, "slice", kind, data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("directory")
    parser.add_argument("--seed", type=int, default=25)
    parser.add_argument("--scale", type=int, default=1)
    args = parser.parse_args()
    try:
        src = Sources()
    except SystemExit:
        print("the Japanese dictionaries are not installed (apt-get install mecab-ipadic skkdic)",
              file=sys.stderr)
        raise
    rng = random.Random(args.seed)
    os.makedirs(args.directory, exist_ok=True)
    rows = []
    suffix = {"sjis": "sjis", "euc": "euc", "jis": "jis", "utf8": "utf8", "binary": "bin"}
    streams = [japanese_files(rng, src, 60 * args.scale), european_files(rng, src, 20 * args.scale),
               binary_files(rng, 30 * args.scale)]
    for stream in streams:
        for code, length, kind, source, data in stream:
            name = f"f{len(rows):05d}.{suffix[code]}"
            with open(os.path.join(args.directory, name), "wb") as f:
                f.write(data)
            rows.append(f"{name}\t{code}\t{length}\t{kind}\t{source}\n")
    with open(os.path.join(args.directory, "labels.tsv"), "w") as f:
        f.writelines(rows)


if __name__ == "__main__":
    main()
