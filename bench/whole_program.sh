#!/usr/bin/env bash
# Whole-program benchmark: a file of at least 200 MB of EUC text, made from the mecab-ipadic and
# SKK dictionaries, and the same text in Shift-JIS, UTF-8 and JIS (made by iconv before any
# timing). xel converts each pair of codes to standard output, next to iconv converting the same
# text and plain copies (cat, dd) of the same input, all in one run; then it converts in place.
# Prints the time of each run, the ratios, whether xel wrote the bytes expected, and xel's peak
# memory.
#
# The mapping is Windows code page 932's, which glibc has as CP932 and EUC-JP-MS. Its
# ISO-2022-JP reads and writes a few characters by JIS X 0208's own mapping instead (the wave
# dash U+301C where CP932 has U+FF5E, and so on), so for JIS iconv converts the UTF-8 of that
# mapping, the same text at the same size, and xel's output is checked against the files that
# the other codes give.
#
#   bench/whole_program.sh [path/to/xel] [size in MB, default 200]
#
# Targets: Shift-JIS to UTF-8 and UTF-8 to Shift-JIS at least 5 times as fast as iconv, the other
# pairs in the same range, and peak memory under 4 MiB. One run each, so the figures move with
# the load of the machine.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
xel="${1:-$here/build/release/xel}"
megabytes="${2:-200}"

if [ ! -x "$xel" ]; then
    echo "building $xel" >&2
    cmake --preset release -S "$here" >/dev/null
    cmake --build --preset release -j "$(nproc)" --target xel >/dev/null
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

work="$(mktemp -d "${TMPDIR:-/tmp}/xel-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
euc="$work/dictionaries.euc"
: >"$euc"
target=$((megabytes * 1000 * 1000))
while [ "$(stat -c %s "$euc")" -lt "$target" ]; do
    cat /usr/share/mecab/dic/ipadic/*.csv /usr/share/skk/SKK-JISYO.L >>"$euc"
done
sjis="$work/dictionaries.sjis"
utf8="$work/dictionaries.utf8"
jis="$work/dictionaries.jis"
utf8OfJis="$work/dictionaries.jis.utf8"  # the UTF-8 that glibc's ISO-2022-JP reads and writes
iconv -f EUC-JP -t CP932 "$euc" >"$sjis"
iconv -f CP932 -t UTF-8 "$sjis" >"$utf8"
iconv -f EUC-JP -t ISO-2022-JP "$euc" >"$jis"
iconv -f EUC-JP -t UTF-8 "$euc" >"$utf8OfJis"

# Runs a command once with standard output to the given file; sets seconds and peakKiB.
measure() {
    local output="$1"
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/peak" "$@" >"$output"
    end=$(date +%s%N)
    seconds=$(awk -v n=$((end - start)) 'BEGIN { printf "%.3f", n / 1e9 }')
    peakKiB=$(tail -n 1 "$work/peak")
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The plain copies of each input, the floor under any conversion of it. cat may hand the copy to
# the kernel (copy_file_range); dd moves every byte through memory, as xel and iconv must.
declare -A catTime ddTime
for input in "$euc" "$sjis" "$utf8" "$jis"; do
    cat "$input" >/dev/null  # into the page cache, for every contestant alike
    measure "$work/copy.out" cat "$input"
    catTime[$input]=$seconds
    measure "$work/copy.out" dd if="$input" bs=128K status=none
    ddTime[$input]=$seconds
done
rm -f "$work/copy.out"

printf '%-20s %9s %9s %9s %9s %8s %8s %9s %s\n' pair "xel s" "iconv s" "cat s" "dd s" \
    iconv/xel xel/dd "peak KiB" "same bytes"
pairWithTargetFailed=0
# name, xel's option and input, iconv's from and to codes and input, the file xel's output must
# equal (- for iconv's output), the ratio target (- for none)
pair() {
    local name="$1" option="$2" input="$3" from="$4" to="$5" iconvInput="$6" expected="$7" bar="$8"
    measure "$work/xel.out" "$xel" "$option" /QQ /O "$input"
    local xelTime=$seconds xelPeak=$peakKiB
    measure "$work/iconv.out" iconv -f "$from" -t "$to" "$iconvInput"
    local iconvTime=$seconds same=yes
    [ "$expected" != - ] || expected="$work/iconv.out"
    cmp -s "$work/xel.out" "$expected" || same=NO
    local speed
    speed=$(ratio "$iconvTime" "$xelTime")
    printf '%-20s %9s %9s %9s %9s %8s %8s %9s %s\n' "$name" "$xelTime" "$iconvTime" \
        "${catTime[$input]}" "${ddTime[$input]}" "$speed" "$(ratio "$xelTime" "${ddTime[$input]}")" \
        "$xelPeak" "$same"
    if [ "$bar" != - ] && awk -v s="$speed" -v b="$bar" 'BEGIN { exit !(s < b) }'; then
        pairWithTargetFailed=1
    fi
    [ "$xelPeak" -lt 4096 ] || pairWithTargetFailed=1
    [ "$same" = yes ] || pairWithTargetFailed=1
    rm -f "$work/xel.out" "$work/iconv.out"
}

pair "Shift-JIS to UTF-8" /W "$sjis" CP932 UTF-8 "$sjis" - 5
pair "UTF-8 to Shift-JIS" /S "$utf8" UTF-8 CP932 "$utf8" - 5
pair "EUC to UTF-8" /W "$euc" EUC-JP-MS UTF-8 "$euc" - -
pair "UTF-8 to EUC" /E "$utf8" UTF-8 EUC-JP-MS "$utf8" - -
pair "JIS to UTF-8" /W "$jis" ISO-2022-JP UTF-8 "$jis" "$utf8" -
pair "UTF-8 to JIS" /BJ "$utf8" UTF-8 ISO-2022-JP "$utf8OfJis" "$jis" -
pair "EUC to Shift-JIS" /S "$euc" EUC-JP SHIFT_JIS "$euc" - -

# In place: each file is larger than the pool, so it streams through the temporary file, which
# then replaces it.
echo
printf '%-28s %9s %9s %s\n' "in place" "xel s" "peak KiB" "same bytes"
inPlace() {  # name, xel's option, input, the file the result must equal
    local name="$1" option="$2" input="$3" expected="$4" same=yes
    cp "$input" "$work/inplace.txt"
    measure /dev/null "$xel" "$option" /QQ "$work/inplace.txt"
    local xelTime=$seconds xelPeak=$peakKiB
    cmp -s "$expected" "$work/inplace.txt" || same=NO
    printf '%-28s %9s %9s %s\n' "$name" "$xelTime" "$xelPeak" "$same"
    [ "$xelPeak" -lt 4096 ] || pairWithTargetFailed=1
    [ "$same" = yes ] || pairWithTargetFailed=1
    rm -f "$work/inplace.txt"
}
inPlace "Shift-JIS to UTF-8" /W "$sjis" "$utf8"
inPlace "UTF-8 to Shift-JIS" /S "$utf8" "$sjis"
inPlace "EUC to Shift-JIS" /S "$euc" "$sjis"

echo
echo "inputs: EUC $(stat -c %s "$euc"), Shift-JIS $(stat -c %s "$sjis"), UTF-8 $(stat -c %s "$utf8"), JIS $(stat -c %s "$jis") bytes"
echo "targets: iconv/xel >= 5 for Shift-JIS to UTF-8 and back, peak memory < 4096 KiB, the bytes expected"
if [ "$pairWithTargetFailed" = 1 ]; then echo "a target was missed"; else echo "every target met"; fi
