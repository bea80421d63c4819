#!/usr/bin/env bash
# Whole-program benchmark, in one run: every pair of codes (Shift-JIS, EUC and JIS among
# themselves, and the six with UTF-8) converted by the built xel to standard output, at the
# default threads and at /TH1, and in place, next to iconv (CP932, EUC-JP-MS, ISO-2022-JP), nkf
# (when installed), uconv (when installed) and the floor of the machine, on two texts: the
# mecab-ipadic and SKK dictionaries repeated to the size asked, and a mostly-ASCII text of the
# same size (C headers and log lines, a line of the dictionaries in every 25). Then the thread
# counts 1, 2, 4, 8 and 15, with the peak memory of each.
#
#   bench/whole_program.sh [path/to/xel] [size in MB, default 200]
#
# PLACES lists the directories the files go in, each a file system of its own (default
# /dev/shm, a tmpfs; add a directory on a disk, say PLACES="/dev/shm $HOME"). RUNS (default 5) is
# how many runs of xel and of the floor give their best time; the peers, five to fifty times
# slower, run PEER_RUNS times (default 1). THREADS lists the thread counts of the last table
# (empty: no table); PAIRS, the pairs to run (default all twelve, as "sjis:euc jis:utf8").
# Times are wall-clock seconds; peak is the largest resident set of xel's runs
# (/usr/bin/time), in KiB.
#
# The floor of a pair is the slower of `cat` of its input to a new file and `cat` of a file as
# large as its output (the text in the target code) to a new file, measured in the same run:
# writing a new file of the output's size is what no converter can avoid. Targets, for every pair
# on both texts: xel to standard output within 1.15 times the floor and at least 5 times as fast
# as iconv, at the default threads; peak memory under 4 MiB at one thread and under 8 MiB at the
# default. The last line says whether every target was met.
#
# The mapping is Windows code page 932's (glibc's CP932 and EUC-JP-MS); glibc's ISO-2022-JP maps a
# few characters by JIS X 0208's own mapping and stops at those of CP932 alone, so iconv runs with
# -c (dropping what it cannot convert): its times are for the same text, and xel's bytes are
# checked against the text as made in each code before the clock starts.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
xel="${1:-$here/build/release/xel}"
megabytes="${2:-200}"
runs="${RUNS:-5}"
peerRuns="${PEER_RUNS:-1}"
threadCounts="${THREADS-1 2 4 8 15}"
places="${PLACES:-/dev/shm}"

if [ ! -x "$xel" ]; then
    echo "building $xel" >&2
    cmake --preset release -S "$here" >/dev/null
    cmake --build --preset release -j 6 --target xel >/dev/null
fi
if [ ! -x /usr/bin/time ] || ! ls /usr/share/mecab/dic/ipadic/*.csv >/dev/null 2>&1 ||
    [ ! -f /usr/share/skk/SKK-JISYO.L ]; then
    if [ "$(id -u)" = 0 ]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get install -y -q mecab-ipadic skkdic time </dev/null >/dev/null
    else
        echo "needs: apt-get install -y -q mecab-ipadic skkdic time" >&2
        exit 1
    fi
fi
hasNkf=0
command -v nkf >/dev/null && hasNkf=1
hasUconv=0
command -v uconv >/dev/null && hasUconv=1

base="${TMPDIR:-/tmp}"
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work="$(mktemp -d "$base/xel-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
target=$((megabytes * 1000 * 1000))

# The texts, in EUC first, then in the other codes by iconv.
dictionaries="$work/dictionaries"
: >"$dictionaries.euc"
while [ "$(stat -c %s "$dictionaries.euc")" -lt "$target" ]; do
    cat /usr/share/mecab/dic/ipadic/*.csv /usr/share/skk/SKK-JISYO.L >>"$dictionaries.euc"
done
mostlyAscii="$work/mostly-ascii"
{ find /usr/include -name '*.h' -type f 2>/dev/null | sort | sed -n 1,3000p | xargs cat 2>/dev/null || true; } |
    LC_ALL=C tr -cd '\11\12\40-\176' >"$work/source.txt"
LC_ALL=C awk -v target="$target" -v source="$work/source.txt" -v japanese="$dictionaries.euc" '
    BEGIN {
        while ((getline line < source) > 0 && sourceLines < 400000) sourceText[sourceLines++] = line
        while ((getline line < japanese) > 0 && japaneseLines < 100000) japaneseText[japaneseLines++] = line
        levels[0] = "INFO"; levels[1] = "WARN"; levels[2] = "DEBUG"
        while (bytes < target) {
            for (i = 0; i < 24; i++) {
                n++
                if (int(n / 300) % 2 == 0) {
                    line = sourceText[s++ % sourceLines]
                } else {
                    line = sprintf("2026-12-26T%02d:%02d:%02d.%03dZ %s [worker-%d] GET /api/v1/items/%d status=%d bytes=%d ms=%d",
                                   (n / 3600000) % 24, (n / 60000) % 60, (n / 1000) % 60, n % 1000, levels[n % 3],
                                   n % 16, (n * 7919) % 100000, (n % 50 == 0) ? 404 : 200, (n * 131) % 65536, n % 997)
                }
                print line
                bytes += length(line) + 1
            }
            line = japaneseText[j++ % japaneseLines]
            print line
            bytes += length(line) + 1
        }
    }' >"$mostlyAscii.euc"
rm -f "$work/source.txt"
for text in "$dictionaries" "$mostlyAscii"; do
    iconv -f EUC-JP -t CP932 "$text.euc" >"$text.sjis"
    iconv -f CP932 -t UTF-8 "$text.sjis" >"$text.utf8"
    iconv -f EUC-JP -t ISO-2022-JP "$text.euc" >"$text.jis"
done

# Best of a number of runs of a command, its standard output to a file, its standard error
# dropped and its exit status ignored (iconv -c ends with 1 where it dropped a character).
# Sets seconds; with timed=1 also peakKiB, the largest peak of the runs. copyFrom and copyTo,
# when given, make a fresh copy of the input before each run, outside the clock (a rewrite in
# place).
seconds=0
peakKiB=0
timeRuns() {
    local count="$1" output="$2" timed="$3" copyFrom="$4" copyTo="$5"
    shift 5
    local best="" start end elapsed
    peakKiB=0
    for ((run = 0; run < count; run++)); do
        [ -z "$copyFrom" ] || cp "$copyFrom" "$copyTo"
        start=$(date +%s%N)
        if [ "$timed" = 1 ]; then
            /usr/bin/time -f %M -o "$work/peak" "$@" >"$output" 2>/dev/null || true
        else
            "$@" >"$output" 2>/dev/null || true
        fi
        end=$(date +%s%N)
        elapsed=$((end - start))
        if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
        if [ "$timed" = 1 ]; then
            local peak
            peak=$(tail -n 1 "$work/peak")
            [ "$peak" -gt "$peakKiB" ] && peakKiB=$peak
        fi
    done
    seconds=$(awk -v n="$best" 'BEGIN { printf "%.3f", n / 1e9 }')
}

bestOf() {  # count, output file, timed, command...
    local count="$1" output="$2" timed="$3"
    shift 3
    timeRuns "$count" "$output" "$timed" "" "" "$@"
}

bestInPlace() {  # count, input, the copy the command rewrites, timed, command...
    local count="$1" input="$2" copy="$3" timed="$4"
    shift 4
    timeRuns "$count" /dev/null "$timed" "$input" "$copy" "$@"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }
atMost() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

catAndMove() { cat "$1" >"$1.new" && mv "$1.new" "$1"; }

xelOption() {  # the output code's option: JIS with ESC $ B and ESC ( B, as iconv writes it
    case "$1" in sjis) echo /S ;; euc) echo /E ;; jis) echo /BJ ;; utf8) echo /W ;; esac
}
iconvCode() { case "$1" in sjis) echo CP932 ;; euc) echo EUC-JP-MS ;; jis) echo ISO-2022-JP ;; utf8) echo UTF-8 ;; esac; }
nkfInput() { case "$1" in sjis) echo -S ;; euc) echo -E ;; jis) echo -J ;; utf8) echo -W ;; esac; }
nkfOutput() { case "$1" in sjis) echo -s ;; euc) echo -e ;; jis) echo -j ;; utf8) echo -w ;; esac; }
uconvCode() { case "$1" in sjis) echo windows-31j ;; euc) echo EUC-JP ;; jis) echo ISO-2022-JP ;; utf8) echo UTF-8 ;; esac; }

pairs="${PAIRS:-sjis:euc euc:sjis sjis:jis jis:sjis euc:jis jis:euc sjis:utf8 utf8:sjis euc:utf8 utf8:euc jis:utf8 utf8:jis}"
threads=$(getconf _NPROCESSORS_ONLN)
missed=0
miss() {
    missed=1
    verdicts+=" $1"
}

echo "xel $("$xel" 2>&1 | head -n 1 | tr -s ' ')"
echo "$threads CPUs online; $(uname -r)"
echo "best of $runs runs (xel, the floor), of $peerRuns for iconv, nkf and uconv; seconds"

# One text in one place: every pair to standard output and in place.
measurePlace() {
    local text="$1" place="$2" name="$3"
    local here
    here="$(mktemp -d "$place/xel-bench-XXXXXX")"
    echo
    echo "== $name on $(df -P "$here" | awk 'NR == 2 { print $1 }') ($(stat -f -c %T "$here")): EUC $(stat -c %s "$text.euc"), Shift-JIS $(stat -c %s "$text.sjis"), UTF-8 $(stat -c %s "$text.utf8"), JIS $(stat -c %s "$text.jis") bytes"
    declare -A catTime=() moveTime=()
    for code in sjis euc jis utf8; do
        cat "$text.$code" >/dev/null  # into the page cache, for every contestant alike
        bestOf "$runs" "$here/copy.out" 0 cat "$text.$code"
        catTime[$code]=$seconds
        bestInPlace "$runs" "$text.$code" "$here/copy.txt" 0 catAndMove "$here/copy.txt"
        moveTime[$code]=$seconds
    done
    rm -f "$here/copy.out" "$here/copy.txt"
    printf '%-10s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %7s %6s %5s %5s %4s %s\n' pair xel floor \
        x/fl "/TH1" T1/fl iconv ic/xel nkf uconv inpl mv+cat ratio nkf-ow peak peak1 same verdict
    for pair in $pairs; do
        from=${pair%%:*}
        to=${pair##*:}
        input="$text.$from"
        verdicts=""
        bestOf "$runs" "$here/xel.out" 1 "$xel" "$(xelOption "$to")" /QQ /O "$input"
        xelTime=$seconds
        xelPeak=$peakKiB
        same=yes
        cmp -s "$here/xel.out" "$text.$to" || same=NO
        bestOf "$runs" "$here/xel.out" 1 "$xel" /TH1 "$(xelOption "$to")" /QQ /O "$input"
        oneThreadTime=$seconds
        oneThreadPeak=$peakKiB
        cmp -s "$here/xel.out" "$text.$to" || same=NO
        bestOf "$peerRuns" "$here/peer.out" 0 iconv -c -f "$(iconvCode "$from")" -t "$(iconvCode "$to")" "$input"
        iconvTime=$seconds
        nkfTime=-
        nkfInPlace=-
        if [ "$hasNkf" = 1 ]; then
            bestOf "$peerRuns" "$here/peer.out" 0 nkf "$(nkfInput "$from")" "$(nkfOutput "$to")" "$input"
            nkfTime=$seconds
            bestInPlace "$peerRuns" "$input" "$here/nkf.txt" 0 \
                nkf "$(nkfInput "$from")" "$(nkfOutput "$to")" --overwrite "$here/nkf.txt"
            nkfInPlace=$seconds
            rm -f "$here/nkf.txt"
        fi
        uconvTime=-
        if [ "$hasUconv" = 1 ]; then
            bestOf "$peerRuns" "$here/peer.out" 0 uconv -c -f "$(uconvCode "$from")" -t "$(uconvCode "$to")" "$input"
            uconvTime=$seconds
        fi
        rm -f "$here/peer.out"
        bestInPlace "$runs" "$input" "$here/inplace.txt" 1 "$xel" "$(xelOption "$to")" /QQ /O- "$here/inplace.txt"
        inPlaceTime=$seconds
        [ "$peakKiB" -gt "$xelPeak" ] && xelPeak=$peakKiB
        cmp -s "$here/inplace.txt" "$text.$to" || same=NO
        rm -f "$here/inplace.txt"
        # The floor, measured again beside each pair: cat of the input, and of the output's size.
        bestOf "$runs" "$here/copy.out" 0 cat "$input"
        local inputCat=$seconds
        bestOf "$runs" "$here/copy.out" 0 cat "$text.$to"
        local outputCat=$seconds
        rm -f "$here/copy.out" "$here/xel.out"
        local floor=$inputCat
        atMost "$outputCat" "$floor" || floor=$outputCat
        local move=${moveTime[$from]}
        atMost "${moveTime[$to]}" "$move" || move=${moveTime[$to]}

        atMost "$xelTime" "$(awk -v f="$floor" 'BEGIN { print 1.15 * f }')" || miss "floor*1.15"
        atMost "$(awk -v x="$xelTime" 'BEGIN { print 5 * x }')" "$iconvTime" || miss "iconv/5"
        [ "$xelPeak" -lt 8192 ] || miss "peak"
        [ "$oneThreadPeak" -lt 4096 ] || miss "peak/TH1"
        [ "$same" = yes ] || miss "bytes"
        printf '%-10s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %7s %6s %5s %5s %4s %s\n' "$from>$to" "$xelTime" \
            "$floor" "$(ratio "$xelTime" "$floor")" "$oneThreadTime" "$(ratio "$oneThreadTime" "$floor")" \
            "$iconvTime" "$(ratio "$iconvTime" "$xelTime")" "$nkfTime" "$uconvTime" "$inPlaceTime" "$move" \
            "$(ratio "$inPlaceTime" "$move")" "$nkfInPlace" "$xelPeak" "$oneThreadPeak" "$same" "${verdicts:-met}"
    done
    rm -rf "$here"
}

for text in "$dictionaries" "$mostlyAscii"; do
    for place in $places; do measurePlace "$text" "$place" "$(basename "$text")"; done
done

# The thread counts: the dictionaries to standard output.
[ -n "$threadCounts" ] && echo && echo "== threads: the dictionaries to standard output (seconds, peak KiB)"
[ -n "$threadCounts" ] && printf '%-12s' pair
for count in $threadCounts; do printf ' %13s' "/TH$count"; done
[ -n "$threadCounts" ] && echo
[ -n "$threadCounts" ] && for pair in $pairs; do
    from=${pair%%:*}
    to=${pair##*:}
    printf '%-12s' "$from>$to"
    for count in $threadCounts; do
        bestOf "$runs" "$work/xel.out" 1 "$xel" "/TH$count" "$(xelOption "$to")" /QQ /O "$dictionaries.$from"
        printf ' %6s %6s' "$seconds" "$peakKiB"
        if [ "$count" = 1 ] && [ "$peakKiB" -ge 4096 ]; then missed=1; fi
    done
    echo
done
rm -f "$work/xel.out"

echo
echo "targets: xel <= 1.15 floor and iconv/xel >= 5 at the default threads to standard output,"
echo "         peak < 4096 KiB at /TH1 and < 8192 KiB at the default, the bytes expected"
if [ "$missed" = 1 ]; then echo "a target was missed"; else echo "every target met"; fi
