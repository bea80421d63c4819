#!/usr/bin/env bash
# Builds xel in a fresh build directory, installs it into a temporary prefix, checks the
# installed man page and completion, builds the Debian package with CPack, unpacks it into a
# temporary root and runs the packaged xel.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0 passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
verify() {  # condition (a string for [[ ]]), then what it means
    if eval "[[ $1 ]]"; then passes=$((passes + 1)); else fail "$2"; fi
}

# A file compressed as Debian wants it (gzip -9n): a gzip header without a file name and with
# no time, for the highest compression, and a stream that tests whole.
check_compressed() {
    local file=$1 header
    header=$(od -An -tx1 -N9 "$file" | tr -d ' \n')
    verify '$header == 1f8b08000000000002' "$file is not compressed with gzip -9n (header $header)"
    verify '$(gzip -t "$file" 2>&1; echo $?) == 0' "$file is no whole gzip stream"
}

# A man page (compressed as installed) renders through man and through groff with every
# warning on, and says nothing.
check_man_page() {
    local page=$1 rendered warnings
    check_compressed "$page"
    gzip -dc "$page" >"$work/page.1"
    warnings=$(groff -man -Tutf8 -ww -z "$work/page.1" 2>&1)
    verify '-z $warnings' "groff warns about $page: $warnings"
    rendered=$(MANWIDTH=80 man --warnings=w -l "$page" 2>"$work/man.err")
    warnings=$(<"$work/man.err")
    verify '-z $warnings' "man -l warns about $page: $warnings"
    verify '$rendered == *SYNOPSIS*"EXIT STATUS"*' "man -l $page renders no page"
}

# The packaged or installed xel shows its short help on standard error and exits with 0.
check_help() {
    local xel=$1 help status=0
    help=$("$xel" /H </dev/null 2>&1 >/dev/null) || status=$?
    verify '$status -eq 0' "$xel /H exits with $status"
    verify '$(grep -cx "Options are:" <<<"$help") -eq 1' "$xel /H shows no \"Options are:\" line: $help"
}

# The copyright file is in Debian's machine-readable format: its header, a Files paragraph for
# the whole source under the Expat (MIT) licence, and that licence's text, which is LICENSE's.
check_copyright() {
    local file=$1 text expected
    verify '$(head -n1 "$file") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"' \
        "$file does not start with the Format line"
    verify '$(grep -c -x -e "Files: \*" -e "Copyright: 2026 The XEL developers" -e "License: Expat" "$file") -ge 4' \
        "$file has no Files paragraph for * under Expat by The XEL developers"
    # The stand-alone licence paragraph: the continuation lines after the last "License: Expat".
    text=$(awk '/^License: Expat$/ { body = ""; taking = 1; next }
                taking && /^ / { line = substr($0, 2); body = body (line == "." ? "" : line) "\n"; next }
                { taking = 0 } END { printf "%s", body }' "$file")
    expected=$(sed '1,/^Copyright/d' "$source_dir/LICENSE" | sed '1{/^$/d}')
    verify '-n $text && $text == "$expected"' "the Expat text of $file is not that of LICENSE"
    # Paragraphs of "Field: value" lines and continuation lines that start with a blank.
    local malformed
    malformed=$(grep -n -v -E '^$|^[A-Za-z-]+: |^ [^ ]|^  +[^ ]' "$file" || true)
    verify '-z $malformed' "$file has lines that are neither fields nor continuations: $malformed"
    # The third-party data the tree ships, each under its own licence.
    if [[ -f $source_dir/data/whatwg/LICENSE ]]; then
        verify '$(grep -c -x -e "Files: data/whatwg/\*" -e "License: CC-BY-4.0" -e "License: BSD-3-clause" "$file") -ge 5' \
            "$file does not list data/whatwg under CC-BY-4.0 and BSD-3-clause with both texts"
    fi
}

echo "== configure, build and install into a temporary prefix"
cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DXEL_TESTS=OFF >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null

for installed in bin/xel share/man/man1/xel.1.gz share/bash-completion/completions/xel share/doc/xel/README.md \
    share/doc/xel/copyright share/doc/xel/changelog.gz; do
    verify '-f $work/prefix/$installed' "cmake --install left no $installed"
done
check_copyright "$work/prefix/share/doc/xel/copyright"
verify '-x $work/prefix/bin/xel' "the installed xel is not executable"
check_man_page "$work/prefix/share/man/man1/xel.1.gz"
check_help "$work/prefix/bin/xel"

# Every option word of the detailed help has an entry of its own in the man page: a ".TP" item
# whose tag is the word (the thread counts, /THn on the page, are the item "/TH1 to /TH64").
help_words=$("$work/prefix/bin/xel" /HELP </dev/null 2>&1 >/dev/null | grep -oE '(^| )/[A-Z0-9?]+-?n?( |$)' |
    tr -d ' ' | sed 's|^/THn$|/TH1|' | LC_ALL=C sort -u)
entries=$(gzip -dc "$work/prefix/share/man/man1/xel.1.gz" |
    awk 'previous == ".TP" && /^\.BR? \// { word = $2; gsub(/\\/, "", word); print word } { previous = $0 }')
verify '-n $help_words' "xel /HELP lists no option words"
for word in $help_words; do
    grep -qxF -- "$word" <<<"$entries" || fail "the man page has no entry for $word"
done

# The installed completion is the one that a login shell with bash-completion would load.
offered=$(bash --norc --noprofile -c 'source "$1"; COMP_WORDS=(xel /HE); COMP_CWORD=1; _xel; echo "${COMPREPLY[*]}"' \
    _ "$work/prefix/share/bash-completion/completions/xel")
verify '$offered == "/HELP"' "the installed completion offers [$offered] for /HE"

# bash-completion, where it is installed, finds the completion under the prefix by itself.
loader=/usr/share/bash-completion/bash_completion
if [[ -f $loader ]]; then
    loaded=$(XDG_DATA_DIRS="$work/prefix/share" bash --norc --noprofile -c \
        'source "$1"; __load_completion xel; complete -p xel' _ "$loader" 2>&1)
    verify '$loaded == *"-F _xel"*' "bash-completion does not load the installed completion: $loaded"
else
    echo "(bash-completion is not installed: its loader is not tried)"
fi

# The README's tour, replayed at a terminal with the installed xel, shows what it says.
if command -v tmux >/dev/null && command -v python3 >/dev/null && command -v iconv >/dev/null; then
    readme_status=0
    python3 "$source_dir/packaging/check-readme.py" "$source_dir/README.md" "$work/prefix/bin" || readme_status=$?
    [[ $readme_status -eq 77 ]] || verify '$readme_status -eq 0' "the README's tour does not show what it says"
else
    echo "(tmux, python3 or iconv is missing: the README's tour is not replayed)"
fi

echo "== Debian package"
(cd "$work/build" && cpack -G DEB -B "$work/package" >/dev/null)
debs=("$work"/package/xel_*.deb)
verify '${#debs[@]} -eq 1 && -f ${debs[0]}' "cpack made no single xel_*.deb: ${debs[*]}"
deb=${debs[0]}
echo "built $(basename "$deb")"

version=$(sed -n 's/^project(xel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
verify '$(dpkg-deb -f "$deb" Package) == xel' "package name is not xel"
verify '$(dpkg-deb -f "$deb" Version) == "$version"' "package version is not $version"
verify '$(dpkg-deb -f "$deb" Architecture) == $(dpkg --print-architecture)' "package architecture is not the host's"
verify '$(dpkg-deb -f "$deb" Depends) == *libc6*' "package does not depend on libc6"
verify '-n $(dpkg-deb -f "$deb" Maintainer)' "package has no maintainer"
verify '$(dpkg-deb -f "$deb" Description) == *Shift-JIS*' "package has no description"
# UTF-8 is one of the codes, as the README has it, not a code that is left alone.
verify '$(dpkg-deb -f "$deb" Description) == *"JIS and UTF-8"*' "the package summary names no UTF-8"

dpkg -x "$deb" "$work/root"
for packaged in usr/bin/xel usr/share/man/man1/xel.1.gz usr/share/bash-completion/completions/xel \
    usr/share/doc/xel/copyright usr/share/doc/xel/changelog.gz; do
    verify '-f $work/root/$packaged' "the package holds no /$packaged"
done
check_copyright "$work/root/usr/share/doc/xel/copyright"
check_man_page "$work/root/usr/share/man/man1/xel.1.gz"
check_compressed "$work/root/usr/share/doc/xel/changelog.gz"
check_help "$work/root/usr/bin/xel"

# Debian's own checks of a package, where lintian is installed: no error and no warning.
if command -v lintian >/dev/null; then
    lintian_status=0
    lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || lintian_status=$?
    grep -v '^running with root privileges' "$work/lintian.out" || true
    verify '$lintian_status -eq 0' "lintian finds errors or warnings in the package"
else
    echo "(lintian is not installed: the package is not checked against Debian's policy)"
fi

echo "package: $passes passed, $failures failed"
[[ $failures -eq 0 ]]
