#!/usr/bin/env bash
# UTF-16 benchmark: the whole program converting the mecab-ipadic and SKK dictionaries, repeated
# to the size asked, between UTF-16LE and UTF-8 and between UTF-16LE and Shift-JIS (both ways),
# to standard output, next to iconv, nkf and uconv (when installed) and cat of the same input,
# with xel's peak memory at one thread (/TH1). Before the clock starts, xel's output is checked
# byte for byte against iconv's (CP932's mapping, which is xel's) and, for UTF-8 into UTF-16LE,
# against Python's utf_16_le codec (when python3 is installed). Everything runs on tmpfs
# (/dev/shm) when there is one.
#
#   bench/utf16.sh [path/to/xel] [size in MB of the EUC text, default 280]
#
# RUNS (default 5) is how many runs of xel and cat give their best time; the peers run PEER_RUNS
# times (default 1). Times are wall-clock seconds. The target of each row: xel at least 5 times
# as fast as iconv, or within 1.1 times cat of its input where iconv itself takes less than 5
# times cat; peak memory under 4 MiB at one thread. catOut is cat of the output (which is
# larger than the input into UTF-16 from Shift-JIS), for comparison.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
xel="${1:-$here/build/release/xel}"
megabytes="${2:-280}"
runs="${RUNS:-5}"
peerRuns="${PEER_RUNS:-1}"

[ -x "$xel" ] || { echo "no xel at $xel (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }
if ! ls /usr/share/mecab/dic/ipadic/*.csv >/dev/null 2>&1 || [ ! -f /usr/share/skk/SKK-JISYO.L ] ||
    [ ! -x /usr/bin/time ]; then
    echo "needs: apt-get install -y -q mecab-ipadic skkdic time" >&2
    exit 1
fi

base="${TMPDIR:-/tmp}"
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work="$(mktemp -d "$base/xel-utf16-XXXXXX")"
trap 'rm -rf "$work"' EXIT
target=$((megabytes * 1000 * 1000))

: >"$work/text.euc"
while [ "$(stat -c %s "$work/text.euc")" -lt "$target" ]; do
    cat /usr/share/mecab/dic/ipadic/*.csv /usr/share/skk/SKK-JISYO.L >>"$work/text.euc"
done
iconv -f EUC-JP -t CP932 "$work/text.euc" >"$work/text.sjis"
iconv -f CP932 -t UTF-8 "$work/text.sjis" >"$work/text.utf8"
{ printf '\377\376'; iconv -f CP932 -t UTF-16LE "$work/text.sjis"; } >"$work/text.utf16"
rm -f "$work/text.euc"

seconds=0
peakKiB=0
bestOf() {  # count, output file, timed (peak memory), command...
    local count="$1" output="$2" timed="$3"
    shift 3
    local best="" start end elapsed run
    peakKiB=0
    for ((run = 0; run < count; run++)); do
        start=$(date +%s%N)
        if [ "$timed" = 1 ]; then
            /usr/bin/time -f %M -o "$work/peak" "$@" >"$output" 2>/dev/null || true
            local peak
            peak=$(tail -n 1 "$work/peak")
            [ "$peak" -gt "$peakKiB" ] && peakKiB=$peak
        else
            "$@" >"$output" 2>/dev/null || true
        fi
        end=$(date +%s%N)
        elapsed=$((end - start))
        if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
    done
    seconds=$(awk -v n="$best" 'BEGIN { printf "%.3f", n / 1e9 }')
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }

withMark() { printf '\377\376'; "$@"; }

printf '%s MB of dictionary text (UTF-16LE %s bytes), best of %s runs\n' "$megabytes" \
    "$(stat -c %s "$work/text.utf16")" "$runs"
printf '%-22s %7s %7s %7s %7s %7s %7s %7s %9s %9s %9s %s\n' row xel /TH1 iconv nkf uconv cat catOut \
    iconv/xel xel/cat peakKiB target
met=1
row() {  # name, input, xel option, iconv from, iconv to, expected-output command..., then -- nkf args -- uconv args
    local name="$1" input="$2" option="$3" from="$4" to="$5" nkfArgs="$6" uconvArgs="$7" marked="$8"
    local expected="$work/expected"
    if [ "$marked" = 1 ]; then
        withMark iconv -f "$from" -t "$to" "$input" >"$expected"
    else
        iconv -f "$from" -t "$to" "$input" >"$expected"
    fi
    "$xel" /QQ "$option" /O "$input" >"$work/out" 2>/dev/null
    if ! cmp -s "$work/out" "$expected"; then
        echo "$name: xel's output differs from iconv's" >&2
        exit 1
    fi
    if [ "$name" = "UTF-8 to UTF-16LE" ] && command -v python3 >/dev/null; then
        python3 -c 'import sys; sys.stdout.buffer.write(b"\xff\xfe" + open(sys.argv[1], "rb").read().decode("utf-8").encode("utf_16_le"))' \
            "$input" >"$work/python"
        cmp -s "$work/out" "$work/python" || { echo "$name: xel's output differs from Python's" >&2; exit 1; }
    fi
    bestOf "$runs" "$work/out" 0 "$xel" /QQ "$option" /O "$input"
    local xelSeconds=$seconds
    bestOf "$runs" "$work/out" 1 "$xel" /QQ /TH1 "$option" /O "$input"
    local oneThread=$seconds peak=$peakKiB
    bestOf "$peerRuns" "$work/out" 0 iconv -f "$from" -t "$to" "$input"
    local iconvSeconds=$seconds
    local nkfSeconds=- uconvSeconds=-
    if command -v nkf >/dev/null; then
        # shellcheck disable=SC2086
        bestOf "$peerRuns" "$work/out" 0 nkf $nkfArgs "$input"
        nkfSeconds=$seconds
    fi
    if command -v uconv >/dev/null; then
        # shellcheck disable=SC2086
        bestOf "$peerRuns" "$work/out" 0 uconv $uconvArgs "$input"
        uconvSeconds=$seconds
    fi
    bestOf "$runs" "$work/out" 0 cat "$input"
    local catSeconds=$seconds
    bestOf "$runs" "$work/out" 0 cat "$expected"
    local catOutput=$seconds
    local verdict=met
    if ! awk -v x="$xelSeconds" -v i="$iconvSeconds" -v c="$catSeconds" -v p="$peak" \
        'BEGIN { fast = (i >= 5 * x) || (i < 5 * c && x <= 1.1 * c); exit !(fast && p < 4096) }'; then
        verdict=missed
        met=0
    fi
    printf '%-22s %7s %7s %7s %7s %7s %7s %7s %9s %9s %9s %s\n' "$name" "$xelSeconds" "$oneThread" "$iconvSeconds" \
        "$nkfSeconds" "$uconvSeconds" "$catSeconds" "$catOutput" "$(ratio "$iconvSeconds" "$xelSeconds")" \
        "$(ratio "$xelSeconds" "$catSeconds")" "$peak" "$verdict"
}

row "UTF-16LE to UTF-8" "$work/text.utf16" /W UTF-16 UTF-8 "-W16L -w" "-f UTF-16 -t UTF-8" 0
row "UTF-8 to UTF-16LE" "$work/text.utf8" /W16 UTF-8 UTF-16LE "-W -w16L" "-f UTF-8 -t UTF-16LE" 1
row "UTF-16LE to Shift-JIS" "$work/text.utf16" /S UTF-16 CP932 "-W16L -s" "-f UTF-16 -t windows-31j" 0
row "Shift-JIS to UTF-16LE" "$work/text.sjis" /W16 CP932 UTF-16LE "-S -w16L" "-f windows-31j -t UTF-16LE" 1
if [ "$met" = 1 ]; then echo "every target met"; else echo "a target was missed"; fi
