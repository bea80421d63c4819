#!/usr/bin/env bash
# Whole-program benchmark: a file of at least 200 MB of EUC text, made from the mecab-ipadic and
# SKK dictionaries, converted to Shift-JIS by xel in place and to standard output, by iconv, and
# copied by cat. Prints the time of each run, the ratios and xel's peak memory.
#
#   bench/whole_program.sh [path/to/xel] [size in MB, default 200]
#
# Targets: xel at least 3 times as fast as iconv, within 2 times of cat, peak memory under 4 MiB.
# One run each, so the figures move with the load of the machine.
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
        apt-get install -y -q mecab-ipadic skkdic time >/dev/null
    else
        echo "needs: apt-get install -y -q mecab-ipadic skkdic time" >&2
        exit 1
    fi
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/xel-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
input="$work/dictionaries.euc"
: >"$input"
target=$((megabytes * 1000 * 1000))
while [ "$(stat -c %s "$input")" -lt "$target" ]; do
    cat /usr/share/mecab/dic/ipadic/*.csv /usr/share/skk/SKK-JISYO.L >>"$input"
done
size=$(stat -c %s "$input")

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

cat "$input" >/dev/null  # into the page cache, for every contestant alike

cp "$input" "$work/inplace.txt"
measure /dev/null "$xel" /S /QQ "$work/inplace.txt"
xelInPlace=$seconds
xelInPlacePeak=$peakKiB

measure "$work/xel.sjis" "$xel" /S /QQ /O "$input"
xelStdout=$seconds
xelStdoutPeak=$peakKiB

measure "$work/iconv.sjis" iconv -f EUC-JP -t SHIFT_JIS "$input"
iconvTime=$seconds

measure "$work/cat.out" cat "$input"
catTime=$seconds

# cat may hand the copy to the kernel (copy_file_range); dd moves every byte through memory,
# as xel and iconv must.
measure "$work/dd.out" dd if="$input" bs=128K status=none
ddTime=$seconds

cmp -s "$work/xel.sjis" "$work/iconv.sjis" || echo "warning: xel and iconv differ" >&2
cmp -s "$work/xel.sjis" "$work/inplace.txt" || echo "warning: in place and standard output differ" >&2

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "input: $size bytes of EUC text"
printf '%-28s %8s s\n' "xel /S in place" "$xelInPlace" "xel /S /O to a file" "$xelStdout" \
    "iconv EUC-JP to SHIFT_JIS" "$iconvTime" "cat" "$catTime" "dd bs=128K" "$ddTime"
echo "iconv / xel (stdout): $(ratio "$iconvTime" "$xelStdout")   (target >= 3)"
echo "iconv / xel (in place): $(ratio "$iconvTime" "$xelInPlace")"
echo "xel (stdout) / cat: $(ratio "$xelStdout" "$catTime")   (target <= 2)"
echo "xel (in place) / cat: $(ratio "$xelInPlace" "$catTime")"
echo "xel (stdout) / dd: $(ratio "$xelStdout" "$ddTime")"
echo "xel peak memory: in place ${xelInPlacePeak} KiB, to stdout ${xelStdoutPeak} KiB   (target < 4096)"
