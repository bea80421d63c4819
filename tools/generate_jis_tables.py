#!/usr/bin/env python3
"""Generates src/convert/jis_tables.cpp from the WHATWG Encoding Standard's index files.

    tools/generate_jis_tables.py           writes src/convert/jis_tables.cpp
    tools/generate_jis_tables.py --check   exits with 1 when the committed file differs

Input: data/whatwg/index-jis0208.txt and data/whatwg/index-jis0212.txt. A pointer is
(row - 1) * 94 + (cell - 1); Shift-JIS reaches rows 1-120 (pointers 0-11279), EUC and JIS rows
1-94 (pointers 0-8835).

Tables written:
- jis0208CodePoints: pointer -> code point for rows 1-120, 0 where none. Pointers 8836-10715
  (Shift-JIS F040-F9FC, the user-defined area) hold U+E000 + pointer - 8836, as the Shift-JIS
  decoder of the standard reads them.
- jis0212CodePoints: pointer -> code point for rows 1-94 of index jis0212, 0 where none.
- sjisPairUtf8: the same characters as jis0208CodePoints, for every Shift-JIS pair, as their
  UTF-8 bytes (little-endian, the count in the high byte), at ((lead & 7Fh) << 8) | second byte;
  0 where the two bytes are not a pair with a character, so that the rows of bytes 80h-FFh that
  are not lead bytes are empty. The fast loop of the Shift-JIS decoder reads it.
- eucPairUtf8: the same for the EUC pairs of rows 1-94, at ((first byte & 7Fh) << 8) | second
  byte; 0 where the two bytes are not such a pair with a character. The fast loops of the EUC
  and JIS decoders read it (a JIS pair is the EUC pair less 80h on each byte).
- sjisPointer...: code point -> the Shift-JIS pointer: the first pointer of the code point in
  index jis0208 outside 8272-8835 (so the IBM extensions FA40-FC4B win over their NEC-selected
  twins ED40-EEFC), and U+E000-U+E757 -> 8836-10715.
- eucPointer...: code point -> the EUC and JIS pointer: the first pointer of all in index jis0208
  (always below 8836); else, for a code point only in index jis0212, its jis0212 pointer with
  bit 15 set; and U+E000-U+E757 -> 8836-10715 (EUC writes those as 8F and the Shift-JIS pair).
- sjisSequence..., eucSequence...: code point -> the pair bytes (the first byte low) of the
  same pointers, for the fast loops of the encoders, which read three-byte UTF-8 sequences only.
  Two-level by rows of 64 code points: RowStart, at the low four bits of the first byte and the
  low six of the second as they lie in a little-endian word (bits 0-3 and 8-13), gives the index
  of the row in Cells, to which the low six bits of the third byte are added; 0 where none. Rows below U+0800 are empty, as no three-byte
  sequence reaches them; the EUC rows hold the pairs of index jis0208 alone (pointers below 8836).
Both code point tables also give each member of the pairs that the Microsoft and the JIS
mappings disagree on the code of the member the index holds. Each is two-level: a page number
for the high byte of the code point (page 0 is empty), then 256 pointers, 0xFFFF where none.
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data", "whatwg")
OUTPUT = os.path.join(ROOT, "src", "convert", "jis_tables.cpp")

SJIS_POINTERS = 11280        # rows 1-120
EUC_POINTERS = 8836          # rows 1-94
USER_DEFINED_FIRST = 8836    # pointers 8836-10715: U+E000-U+E757
USER_DEFINED_LAST = 10715
NEC_SELECTED_FIRST = 8272    # rows 89-92 and the rest of row 94: left out for Shift-JIS
NEC_SELECTED_LAST = 8835
JIS0212_FLAG = 0x8000
NONE = 0xFFFF

# The member that the index lacks -> the member that it holds.
TWINS = {
    0x301C: 0xFF5E,  # WAVE DASH -> FULLWIDTH TILDE
    0x2016: 0x2225,  # DOUBLE VERTICAL LINE -> PARALLEL TO
    0x2212: 0xFF0D,  # MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    0x00A2: 0xFFE0,  # CENT SIGN -> FULLWIDTH CENT SIGN
    0x00A3: 0xFFE1,  # POUND SIGN -> FULLWIDTH POUND SIGN
    0x00AC: 0xFFE2,  # NOT SIGN -> FULLWIDTH NOT SIGN
    0x2014: 0x2015,  # EM DASH -> HORIZONTAL BAR
}


def read_index(name):
    pointers = {}
    header = []
    with open(os.path.join(DATA, name), encoding="utf-8") as index:
        for line in index:
            if line.startswith("#"):
                header.append(line.rstrip("\n"))
                continue
            if not line.strip():
                continue
            fields = line.split("\t")
            pointer, code_point = int(fields[0]), int(fields[1], 16)
            if pointer in pointers:
                sys.exit(f"{name}: pointer {pointer} twice")
            if code_point > 0xFFFF or code_point == 0:
                sys.exit(f"{name}: pointer {pointer} has code point {code_point:#x}, outside 1-FFFF")
            pointers[pointer] = code_point
    identifier = next((h for h in header if h.startswith("# Identifier:")), "# Identifier: ?")
    return pointers, identifier[2:]


def first_pointers(pointers, skip=range(0)):
    first = {}
    for pointer in sorted(pointers):
        if pointer not in skip:
            first.setdefault(pointers[pointer], pointer)
    return first


def build():
    jis0208, id0208 = read_index("index-jis0208.txt")
    jis0212, id0212 = read_index("index-jis0212.txt")
    if max(jis0208) >= SJIS_POINTERS or max(jis0212) >= EUC_POINTERS:
        sys.exit("a pointer lies past the rows the codes reach")
    if any(USER_DEFINED_FIRST <= p <= USER_DEFINED_LAST for p in jis0208):
        sys.exit("index jis0208 holds a pointer of the user-defined area")

    decode0208 = [jis0208.get(p, 0) for p in range(SJIS_POINTERS)]
    for p in range(USER_DEFINED_FIRST, USER_DEFINED_LAST + 1):
        decode0208[p] = 0xE000 + p - USER_DEFINED_FIRST
    decode0212 = [jis0212.get(p, 0) for p in range(EUC_POINTERS)]

    user_defined = {0xE000 + p - USER_DEFINED_FIRST: p for p in range(USER_DEFINED_FIRST, USER_DEFINED_LAST + 1)}

    sjis = first_pointers(jis0208, range(NEC_SELECTED_FIRST, NEC_SELECTED_LAST + 1))
    sjis.update(user_defined)

    euc = first_pointers(jis0208)
    if max(euc.values()) >= EUC_POINTERS:
        sys.exit("a code point of index jis0208 has no pointer in rows 1-94")
    for code_point, pointer in first_pointers(jis0212).items():
        euc.setdefault(code_point, pointer | JIS0212_FLAG)
    euc.update(user_defined)

    for table in (sjis, euc):
        for missing, held in TWINS.items():
            if missing in table or held not in table:
                sys.exit(f"U+{missing:04X} is in the index, or U+{held:04X} is not")
            table[missing] = table[held]
    return decode0208, decode0212, sjis, euc, (id0208, id0212)


def utf8_packed(code_point):
    encoded = chr(code_point).encode("utf-8")
    return int.from_bytes(encoded, "little") | (len(encoded) << 24)


def sjis_pair_utf8(decode0208):
    table = [0] * (0x80 * 256)
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            pointer = (lead - (0x81 if lead < 0xA0 else 0xC1)) * 188 + trail - (0x40 if trail < 0x7F else 0x41)
            if decode0208[pointer]:
                table[((lead & 0x7F) << 8) | trail] = utf8_packed(decode0208[pointer])
    return table


def euc_pair_utf8(decode0208):
    table = [0] * (0x80 * 256)
    for pointer, code_point in enumerate(decode0208[:EUC_POINTERS]):
        if code_point:
            table[((0x21 + pointer // 94) << 8) | (0xA1 + pointer % 94)] = utf8_packed(code_point)
    return table


def rows_of(values, per_line, width):
    lines = []
    for start in range(0, len(values), per_line):
        chunk = values[start:start + per_line]
        lines.append("    " + ", ".join(f"0x{v:0{width}X}" for v in chunk) + ",")
    return "\n".join(lines)


def two_level(name, table, comment):
    pages = sorted({code_point >> 8 for code_point in table})
    page_of = [0] * 256
    for number, high in enumerate(pages, start=1):
        page_of[high] = number
    if len(pages) + 1 > 255:
        sys.exit("too many pages for one byte")
    out = [f"// {comment}", f"const std::uint8_t {name}PageOf[256] = {{", rows_of(page_of, 16, 2), "};", "",
           f"const std::uint16_t {name}Pages[{len(pages) + 1}][256] = {{",
           "    {  // no code point of this page has a pointer"]
    out.append(rows_of([NONE] * 256, 16, 4).replace("    ", "        ", 1).replace("\n    ", "\n        "))
    out.append("    },")
    for high in pages:
        values = [table.get((high << 8) | low, NONE) for low in range(256)]
        out.append(f"    {{  // U+{high:02X}00-U+{high:02X}FF")
        out.append(rows_of(values, 16, 4).replace("    ", "        ", 1).replace("\n    ", "\n        "))
        out.append("    },")
    out.append("};")
    return "\n".join(out), len(pages) + 1


def sequence_rows(name, table, pair_bytes, comment):
    rows = {}
    for code_point, pointer in table.items():
        pair = pair_bytes(pointer)
        if code_point >= 0x800 and pair:
            rows.setdefault(code_point >> 6, [0] * 64)[code_point & 0x3F] = pair
    numbers = sorted(rows)
    # The row of a sequence is found by the bits of its first two bytes as they lie in a word:
    # the low four bits of the first byte at bits 0-3, the low six of the second at bits 8-13.
    row_start = [0] * 0x3F10
    for number, row in enumerate(numbers, start=1):
        row_start[((row & 0x3F) << 8) | (row >> 6)] = number * 64
    out = [f"// {comment}", f"const std::uint16_t {name}RowStart[0x3F10] = {{", rows_of(row_start, 16, 4), "};", "",
           f"const std::uint16_t {name}Cells[{len(numbers) + 1} * 64] = {{",
           "    // no code point of this row has a pair",
           rows_of([0] * 64, 16, 4)]
    for row in numbers:
        out.append(f"    // U+{row << 6:04X}-U+{(row << 6) + 63:04X}")
        out.append(rows_of(rows[row], 16, 4))
    out.append("};")
    return "\n".join(out), len(numbers) + 1


def sjis_pair_bytes(pointer):
    lead, trail = divmod(pointer, 188)
    return (lead + (0x81 if lead < 0x1F else 0xC1)) | (trail + (0x40 if trail < 0x3F else 0x41)) << 8


def euc_pair_bytes(pointer):
    if pointer >= EUC_POINTERS:
        return 0  # JIS X 0212 and the user-defined area: 8F and two bytes
    return (0xA1 + pointer // 94) | (0xA1 + pointer % 94) << 8


def generate():
    decode0208, decode0212, sjis, euc, identifiers = build()
    sjis_text, sjis_pages = two_level("sjisPointer", sjis, "Code point -> Shift-JIS pointer.")
    euc_text, euc_pages = two_level("eucPointer", euc, "Code point -> EUC and JIS pointer; bit 15 set: a jis0212 pointer.")
    sjis_rows_text, sjis_rows = sequence_rows("sjisSequence", sjis, sjis_pair_bytes,
                                              "Code point from U+0800 -> Shift-JIS pair bytes, by rows of 64.")
    euc_rows_text, euc_rows = sequence_rows("eucSequence", euc, euc_pair_bytes,
                                            "Code point from U+0800 -> EUC pair bytes of JIS X 0208, by rows of 64.")
    return "\n".join([
        "// Generated by tools/generate_jis_tables.py from data/whatwg/index-jis0208.txt and",
        "// data/whatwg/index-jis0212.txt (the WHATWG Encoding Standard's indexes; see data/whatwg/LICENSE).",
        "// Do not edit: change the script and run it again.",
        f"// index jis0208: {identifiers[0]}",
        f"// index jis0212: {identifiers[1]}",
        '#include "convert/jis_tables.h"',
        "",
        "namespace xel {",
        "",
        "// Pointer -> code point, rows 1-120; the user-defined area is U+E000-U+E757.",
        f"const std::uint16_t jis0208CodePoints[{SJIS_POINTERS}] = {{",
        rows_of(decode0208, 12, 4),
        "};",
        "",
        "// Pointer -> code point, rows 1-94 of JIS X 0212.",
        f"const std::uint16_t jis0212CodePoints[{EUC_POINTERS}] = {{",
        rows_of(decode0212, 12, 4),
        "};",
        "",
        "// Shift-JIS pair -> UTF-8 bytes and their count, by the low seven bits of the lead byte.",
        "const std::uint32_t sjisPairUtf8[0x80 * 256] = {",
        rows_of(sjis_pair_utf8(decode0208), 8, 8),
        "};",
        "",
        "// EUC pair -> UTF-8 bytes and their count, rows 1-94, by the low seven bits of the first byte.",
        "const std::uint32_t eucPairUtf8[0x80 * 256] = {",
        rows_of(euc_pair_utf8(decode0208), 8, 8),
        "};",
        "",
        sjis_text,
        f"static_assert(sizeof sjisPointerPages / sizeof sjisPointerPages[0] == {sjis_pages});",
        "",
        euc_text,
        f"static_assert(sizeof eucPointerPages / sizeof eucPointerPages[0] == {euc_pages});",
        "",
        sjis_rows_text,
        f"static_assert(sizeof sjisSequenceCells / sizeof sjisSequenceCells[0] == {sjis_rows} * 64);",
        "",
        euc_rows_text,
        f"static_assert(sizeof eucSequenceCells / sizeof eucSequenceCells[0] == {euc_rows} * 64);",
        "",
        "}  // namespace xel",
        "",
    ])


def main():
    text = generate()
    if sys.argv[1:] == ["--check"]:
        with open(OUTPUT, encoding="utf-8") as committed:
            if committed.read() != text:
                print(f"{OUTPUT} differs from what {sys.argv[0]} generates from data/whatwg/", file=sys.stderr)
                return 1
        return 0
    if sys.argv[1:]:
        print(__doc__, file=sys.stderr)
        return 2
    with open(OUTPUT, "w", encoding="utf-8") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
