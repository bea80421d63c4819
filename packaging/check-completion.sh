#!/usr/bin/env bash
# Sources the bash completion of xel in a clean bash and checks what it offers for a table of
# words, and that it offers exactly the option words that the man page documents.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

bash --norc --noprofile -s "$here" <<'EOF'
set -u
here=$1
source "$here/xel.bash-completion"

failures=0 passes=0
verify() {  # condition (a string for [[ ]]), then what it means
    if eval "[[ $1 ]]"; then passes=$((passes + 1)); else echo "FAIL: $2"; failures=$((failures + 1)); fi
}

# Completes a word of the given command line (the last one, or word number $cword when set)
# and prints the offers one per line, sorted, so that a table row compares them as one string.
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=${cword:-$(($# - 1))}
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _xel xel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    [[ ${#COMPREPLY[@]} -eq 0 ]] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

check() {  # expected offers (blank-separated), then the command line
    local expected=$1; shift
    local got
    got=$(offers "$@" | tr '\n' ' ')
    got=${got% }
    verify '$got == "$expected"' "xel ${*:2} <TAB> at word ${cword:-last}: expected [$expected], got [$got]"
}

# The completion is registered for xel, with bash's file names as the fallback.
registration=$(complete -p xel)
verify '$registration == *"-F _xel"* && $registration == *"-o default"*' "complete -p xel gives: $registration"

check "/H /HELP"                      xel /H
check "/h /help"                      xel /h
check "/help"                         xel /He
check "/HELP"                         xel /HELP
check "-I -I- -IA -IE -IJ -IS -IW -IW16"    xel -I
check "-i -i- -ia -ie -ij -is -iw -iw16"    xel -i
check "/R /R-"                        xel /R
check "-w -w16 -w16b -wb"            xel -w
check "/Q /Q- /QQ"                    xel /Q
check "/D0 /D1 /D2 /D3"               xel /D
check "/bj"                           xel /b
check "-7"                            xel -7
check "/O /O- /OJ"                    xel /E /O
check "/g"                            xel /g
check "--help --version"              xel --
check "--version"                     xel --v
check ""                              xel --V
cword=1 check "--help --version"      xel -- /E
# After "--" every word is a file name.
check ""                              xel /E -- /E
check ""                              xel -- --h
cword=2 check "/O /O- /OJ"            xel /E /O memo.txt   # the word at the cursor, not the last
# Nothing offered: bash completes a file name instead.
check ""                              xel /X
check ""                              xel /usr
check ""                              xel /tmp/me
check ""                              xel memo.txt
check ""                              xel ""
# A wildcard typed in the word is not expanded against the file system.
check ""                              xel '/*'

# "/" and "-" offer every option word once, "/?" left out.
all=$(offers xel / | wc -l)
verify '$all -eq 49' "xel /<TAB> offers $all words, expected 49"
dashes=$(offers xel - | sed 's/^-/\//' | tr '\n' ' ')
slashes=$(offers xel / | tr '\n' ' ')
verify '$dashes == "$slashes"' "- and / offer different words: [$dashes] [$slashes]"

# The words offered are exactly the options that the man page documents: the ".TP" items whose
# tag is ".B /WORD".
documented=$(awk 'previous == ".TP" && /^\.B \// { print $2 } { previous = $0 }' "$here/xel.1" |
    sed 's/\\-/-/g' | grep -vxF '/?' | LC_ALL=C sort -u | tr '\n' ' ')
verify '$documented == "$slashes"' "man page options [$documented] differ from completion [$slashes]"

echo "completion: $passes passed, $failures failed"
[[ $failures -eq 0 ]]
EOF
