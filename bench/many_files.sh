#!/usr/bin/env bash
# Many-files benchmark: a directory of small EUC files (300 bytes to 4 KiB each, cut at line ends
# from the mecab-ipadic and SKK dictionaries when they are installed, generated lines otherwise)
# converted to Shift-JIS in place by one xel run, next to a loop of iconv into a temporary file
# and mv, at 1,000, 10,000 and 100,000 files. Prints seconds and microseconds per file.
#
#   bench/many_files.sh [path/to/xel] [file counts, default "1000 10000 100000"]
#
# xel runs three times on fresh copies of the files (best run shown): once over the shell's
# expansion of the directory's names, once with a quoted wildcard that xel expands itself. The
# iconv loop runs once, up to ICONV_FILES files (default 10000; it starts two processes per
# file, so 100,000 files would take minutes). cat reading every file in one process is the floor
# of what opening and reading a file costs on the machine.
#
# A last column converts the files through the temporary file (/T, quoted wildcard): each file is
# then flushed to the disk with its directory before it counts as converted, which is most of
# what that column costs more than the in-place one.
#
# A second table runs the whole tree on every core, as the README shows it: find -print0 into
# xargs -0 -P"$(nproc)" -n 64, xel /O- /QQ /S against nkf --in-place -x -s under the same xargs
# (best of three each, where nkf is installed), and xel under GNU parallel -0 -N64 where that is
# installed; nkf's files are checked against xel's. BASELINE_XEL=path adds a column of that build
# (say, one of older code) over the quoted wildcard, next to xel's own.
#
# Target: xel's time per file flat from 1,000 to 100,000 files.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
xel="${1:-$here/build/release/xel}"
counts="${2:-1000 10000 100000}"
iconvFiles="${ICONV_FILES:-10000}"
baseline="${BASELINE_XEL:-}"
runs=3
cores="$(nproc)"

if [ ! -x "$xel" ]; then
    echo "building $xel" >&2
    cmake --preset release -S "$here" >/dev/null
    cmake --build --preset release -j "$(nproc)" --target xel >/dev/null
fi
xel="$(cd "$(dirname "$xel")" && pwd)/$(basename "$xel")"

work="$(mktemp -d "${TMPDIR:-/tmp}/xel-many-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C  # awk counts bytes, and the shell sorts names in byte order

corpus="$work/corpus.euc"
if ls /usr/share/mecab/dic/ipadic/*.csv >/dev/null 2>&1 && [ -f /usr/share/skk/SKK-JISYO.L ]; then
    corpusName="mecab-ipadic and SKK-JISYO.L"
    cat /usr/share/mecab/dic/ipadic/*.csv /usr/share/skk/SKK-JISYO.L >"$corpus"
else
    corpusName="generated dictionary-like lines"
    # Words of two to five hiragana and kanji (EUC rows A4 and B0-CE) with a number.
    awk 'BEGIN {
        srand(7)
        for (line = 0; line < 200000; line++) {
            text = ""
            for (w = 0; w < 3; w++) {
                n = 2 + int(rand() * 4)
                for (c = 0; c < n; c++) {
                    if (rand() < 0.5) text = text sprintf("%c%c", 164, 162 + int(rand() * 82))
                    else text = text sprintf("%c%c", 176 + int(rand() * 31), 161 + int(rand() * 94))
                }
                text = text "," int(rand() * 10000) ","
            }
            print text
        }
    }' >"$corpus"
fi

# Fills a directory with count files named 000001, 000002, ... of 300 to 4,099 bytes each, whole
# lines of the corpus taken in turn (the corpus starts over when it runs out).
makeFiles() {
    local directory="$1" count="$2"
    mkdir -p "$directory"
    awk -v count="$count" -v dir="$directory" -v corpus="$corpus" 'BEGIN {
        srand(12345)
        for (i = 1; i <= count; i++) {
            target = 300 + int(rand() * 3800)
            name = sprintf("%s/%06d", dir, i)
            size = 0
            while (size < target) {
                if ((getline line < corpus) <= 0) {
                    close(corpus)
                    if ((getline line < corpus) <= 0) exit 1
                }
                print line > name
                size += length(line) + 1
            }
            close(name)
        }
    }'
}

nanoseconds() { date +%s%N; }
perFile() { awk -v n="$1" -v c="$2" 'BEGIN { printf "%.1f", n / 1000 / c }'; }
seconds() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }

# The bytes that the names and their pointers take in a new program's arguments, next to what
# the system allows with the environment as it is; past it the names go through xargs.
argumentsFit() {
    local namesBytes=$(( $(printf '%s\n' "$@" | wc -c) + 8 * $# ))
    local environmentBytes=$(( $(env | wc -c) + 8 * $(env | wc -l) ))
    [ $(( namesBytes + environmentBytes + 65536 )) -lt "$(getconf ARG_MAX)" ]
}

# One xel run over the names in the current directory, as the shell expands them; sets elapsed.
# The names are expanded before the clock starts, so the time is xel's alone.
xelOverNames() {
    local files=(*)
    local start end
    if argumentsFit "${files[@]}"; then
        start=$(nanoseconds)
        "$xel" /S /QQ "${files[@]}" </dev/null >/dev/null
        end=$(nanoseconds)
        viaXargs=""
    else
        start=$(nanoseconds)
        # xargs gives each run /dev/null for standard input.
        printf '%s\0' "${files[@]}" | xargs -0 "$xel" /S /QQ >/dev/null
        end=$(nanoseconds)
        viaXargs="(through xargs: the names exceed ARG_MAX)"
    fi
    elapsed=$((end - start))
}

xelOverWildcard() {
    local start end
    start=$(nanoseconds)
    "$xel" /S /QQ '*' </dev/null >/dev/null
    end=$(nanoseconds)
    elapsed=$((end - start))
}

# Best of the runs, each on a fresh copy of the source directory; leaves the last copy behind.
bestOf() {
    local how="$1" source="$2" copy="$3" best=0
    for _ in $(seq "$runs"); do
        rm -rf "$copy"
        cp -a "$source" "$copy"
        (cd "$copy" && "$how" && echo "$elapsed $viaXargs" >"$work/last")
        read -r elapsed viaXargs <"$work/last" || true
        if [ "$best" = 0 ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
    done
    elapsed=$best
}

baselineOverWildcard() {
    local start end
    start=$(nanoseconds)
    "$baseline" /S /QQ '*' </dev/null >/dev/null
    end=$(nanoseconds)
    elapsed=$((end - start))
}

# The tree on every core, as the README has it; xargs's status is checked, as a script would.
xelOnEveryCore() {
    local start end
    start=$(nanoseconds)
    find . -type f -print0 | xargs -0 -P"$cores" -n 64 "$xel" /O- /QQ /S
    end=$(nanoseconds)
    elapsed=$((end - start))
}

nkfOnEveryCore() {
    local start end
    start=$(nanoseconds)
    find . -type f -print0 | xargs -0 -P"$cores" -n 64 nkf --in-place -x -s
    end=$(nanoseconds)
    elapsed=$((end - start))
}

xelUnderParallel() {
    local start end
    start=$(nanoseconds)
    find . -type f -print0 | parallel -0 -N64 "$xel" /O- /QQ /S
    end=$(nanoseconds)
    elapsed=$((end - start))
}

xelThroughTemporaryFile() {
    local start end
    start=$(nanoseconds)
    "$xel" /S /QQ /T '*' </dev/null >/dev/null
    end=$(nanoseconds)
    elapsed=$((end - start))
}

iconvLoop() {
    local start end f
    local files=(*)
    start=$(nanoseconds)
    for f in "${files[@]}"; do
        iconv -f EUC-JP -t SHIFT_JIS "$f" >"$f.tmp" && mv "$f.tmp" "$f"
    done
    end=$(nanoseconds)
    elapsed=$((end - start))
}

catAll() {
    local files=(*)
    local start end
    start=$(nanoseconds)
    if argumentsFit "${files[@]}"; then
        cat -- "${files[@]}" >/dev/null
    else
        printf '%s\0' "${files[@]}" | xargs -0 cat -- >/dev/null
    fi
    end=$(nanoseconds)
    elapsed=$((end - start))
}

# Checks xel's files against iconv's, all of them or, without the iconv loop, the first hundred.
checkAgainstIconv() {
    local converted="$1" reference="$2" source="$3" f
    if [ -d "$reference" ]; then
        diff -rq "$converted" "$reference" >/dev/null || echo "warning: xel and iconv differ" >&2
        return
    fi
    local names=("$source"/*)
    for f in "${names[@]:0:100}"; do
        f=$(basename "$f")
        iconv -f EUC-JP -t SHIFT_JIS "$source/$f" | cmp -s - "$converted/$f" ||
            echo "warning: xel and iconv differ on $f" >&2
    done
}

echo "corpus: $corpusName; xel: $xel"
printf '%7s %6s  %20s  %20s  %20s  %20s  %20s\n' "files" "MB" "xel, shell expansion" \
    "xel, quoted wildcard" "iconv loop with mv" "cat, one process" "xel /T, flushed"
printf '%7s %6s  %20s  %20s  %20s  %20s  %20s\n' "" "" "s   us/file" "s   us/file" "s   us/file" \
    "s   us/file" "s   us/file"
declare -A xelPerFile
coreRows=()
for count in $counts; do
    source="$work/source-$count"
    makeFiles "$source" "$count"
    bytes=$(find "$source" -type f -printf '%s\n' | awk '{ total += $1 } END { print total }')

    viaXargs=""
    bestOf xelOverNames "$source" "$work/xel-names"
    namesTime=$elapsed
    namesNote=$viaXargs
    bestOf xelOverWildcard "$source" "$work/xel-wildcard"
    wildcardTime=$elapsed
    diff -rq "$work/xel-names" "$work/xel-wildcard" >/dev/null ||
        echo "warning: the two xel runs differ" >&2
    bestOf xelThroughTemporaryFile "$source" "$work/xel-temporary"
    temporaryTime=$elapsed
    diff -rq "$work/xel-names" "$work/xel-temporary" >/dev/null ||
        echo "warning: the run with /T differs" >&2

    iconvColumn="(not run)"
    rm -rf "$work/iconv"
    if [ "$count" -le "$iconvFiles" ]; then
        cp -a "$source" "$work/iconv"
        (cd "$work/iconv" && iconvLoop && echo "$elapsed" >"$work/last")
        read -r elapsed <"$work/last"
        iconvColumn="$(seconds "$elapsed")   $(perFile "$elapsed" "$count")"
    fi
    checkAgainstIconv "$work/xel-names" "$work/iconv" "$source"

    (cd "$source" && catAll && echo "$elapsed" >"$work/last")
    read -r elapsed <"$work/last"
    catTime=$elapsed

    # The whole tree on every core, against nkf under the same xargs.
    bestOf xelOnEveryCore "$source" "$work/xel-cores"
    diff -rq "$work/xel-names" "$work/xel-cores" >/dev/null || echo "warning: xel under xargs differs" >&2
    coreRow="$(seconds "$elapsed")   $(perFile "$elapsed" "$count")"
    nkfColumn="(no nkf)"
    if command -v nkf >/dev/null; then
        bestOf nkfOnEveryCore "$source" "$work/nkf-cores"
        diff -rq "$work/xel-names" "$work/nkf-cores" >/dev/null || echo "warning: nkf and xel differ" >&2
        nkfColumn="$(seconds "$elapsed")   $(perFile "$elapsed" "$count")"
    fi
    parallelColumn="(no parallel)"
    if parallel --version 2>/dev/null | grep -q 'GNU parallel'; then
        bestOf xelUnderParallel "$source" "$work/xel-parallel"
        diff -rq "$work/xel-names" "$work/xel-parallel" >/dev/null ||
            echo "warning: xel under parallel differs" >&2
        parallelColumn="$(seconds "$elapsed")   $(perFile "$elapsed" "$count")"
    fi
    baselineColumn="(no BASELINE_XEL)"
    if [ -n "$baseline" ]; then
        bestOf baselineOverWildcard "$source" "$work/baseline"
        diff -rq "$work/xel-names" "$work/baseline" >/dev/null || echo "warning: the baseline differs" >&2
        baselineColumn="$(seconds "$elapsed")   $(perFile "$elapsed" "$count")"
    fi
    coreRows+=("$(printf '%7s  %20s  %20s  %20s  %20s' "$count" "$coreRow" "$nkfColumn" "$parallelColumn" \
        "$baselineColumn")")
    rm -rf "$work/xel-cores" "$work/nkf-cores" "$work/xel-parallel" "$work/baseline"

    xelPerFile[$count]=$(perFile "$namesTime" "$count")
    printf '%7s %6s  %20s  %20s  %20s  %20s  %20s  %s\n' "$count" \
        "$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')" \
        "$(seconds "$namesTime")   ${xelPerFile[$count]}" \
        "$(seconds "$wildcardTime")   $(perFile "$wildcardTime" "$count")" \
        "$iconvColumn" "$(seconds "$catTime")   $(perFile "$catTime" "$count")" \
        "$(seconds "$temporaryTime")   $(perFile "$temporaryTime" "$count")" "$namesNote"
    rm -rf "$source" "$work/xel-names" "$work/xel-wildcard" "$work/xel-temporary" "$work/iconv"
done

echo
echo "every core ($cores): find -print0 | xargs -0 -P$cores -n 64, best of $runs"
printf '%7s  %20s  %20s  %20s  %20s\n' "files" "xel /O- /QQ /S" "nkf --in-place -x -s" "xel, parallel -N64" \
    "baseline, wildcard"
printf '%7s  %20s  %20s  %20s  %20s\n' "" "s   us/file" "s   us/file" "s   us/file" "s   us/file"
printf '%s\n' "${coreRows[@]}"

read -ra countList <<<"$counts"
first=${countList[0]}
last=${countList[${#countList[@]} - 1]}
if [ "$first" != "$last" ]; then
    echo "xel us/file at $last files / at $first files:" \
        "$(awk -v a="${xelPerFile[$last]}" -v b="${xelPerFile[$first]}" 'BEGIN { printf "%.2f", a / b }')" \
        "  (target: flat, about 1)"
fi

