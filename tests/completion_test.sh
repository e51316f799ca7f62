#!/usr/bin/env bash
# The bash completion of filever, sourced into this non-interactive shell and
# asked as bash asks it: COMP_LINE and COMP_POINT for the line and the
# cursor, COMP_WORDS and COMP_CWORD split at blanks and at the characters of
# COMP_WORDBREAKS, and the function registered for filever called with the
# command, the text that readline completes and the word before it. Each
# case is a command line, '^' marking the cursor when it is not at the end,
# and the replies expected in any order.
#   completion_test.sh COMPLETION-SCRIPT
set -u
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=/dev/null
source "$script" || { echo "FAIL: $script does not load"; exit 1; }
function=$(complete -p filever 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "FAIL: $script registers no completion function for filever"; exit 1; }

cd "$scratch" || exit 1
mkdir dir
touch -- file "my file" -odd "#tag" a:b dir/inner

default_breaks=$COMP_WORDBREAKS
passed=0 failed=0

# COMP_WORDS as bash splits the line up to the cursor: at blanks, and with
# every run of word-breaking characters a word of its own.
split_words() {
    local line=$1 word= c i breaks=${COMP_WORDBREAKS//[$' \t\n']/}
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $c == [$' \t\n'] ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word=
        elif [[ $breaks == *"$c"* ]]; then
            [[ -n $word && $breaks != *"${word: -1}"* ]] && { COMP_WORDS+=("$word"); word=; }
            word+=$c
        else
            [[ -n $word && $breaks == *"${word: -1}"* ]] && { COMP_WORDS+=("$word"); word=; }
            word+=$c
        fi
    done
    COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}

# The text that readline completes, as typed: it begins behind the last
# character of COMP_WORDBREAKS that is neither quoted nor escaped, or at it
# when that is '@' or '$', or behind the opening quote of a quote still open.
readline_text() {
    local line=$1 c i start=0 quote= opened=0
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $quote ]]; then
            if [[ $c == "$quote" ]]; then
                quote=
            elif [[ $quote == '"' && $c == '\' ]]; then
                ((i++))
            fi
        elif [[ $c == [\'\"] ]]; then
            quote=$c opened=$((i + 1))
        elif [[ $c == '\' ]]; then
            ((i++))
        elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then
            start=$((i + 1))
            [[ $c == [@\$] ]] && start=$i
        fi
    done
    [[ -n $quote ]] && start=$opened
    printf '%s' "${line:start}"
}

# expect LINE [REPLY...]
expect() {
    local marked=$1 got want
    shift
    COMP_LINE=${marked/^/}
    COMP_POINT=${#marked}
    [[ $marked == *^* ]] && { local before=${marked%%^*}; COMP_POINT=${#before}; }
    split_words "${COMP_LINE:0:COMP_POINT}"
    COMPREPLY=()
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    "$function" filever "$(readline_text "${COMP_LINE:0:COMP_POINT}")" "$prev"
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    want=$(printf '%s\n' "$@" | sort)
    # printf prints one empty line for no arguments at all.
    [ $# -eq 0 ] && want=$(printf '\n')
    [ ${#COMPREPLY[@]} -eq 0 ] && got=$(printf '\n')
    if [ "$got" = "$want" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: '$marked' (COMP_WORDBREAKS $(printf %q "$COMP_WORDBREAKS"))"
        echo "  expected: $(printf '[%s] ' "$@")"
        echo "  got:      $(printf '[%s] ' "${COMPREPLY[@]}")"
    fi
}

# Subcommands and the command's own options.
expect "filever " show diff compare prereq test pack unpack make lint set unset
expect "filever s" show set
expect "filever p" prereq pack
expect "filever t" test
expect "filever s^ file" show set
expect "filever -" --help -h --version
expect "filever --v" --version
expect "filever --help " 
expect "filever frobnicate "

# show: its options anywhere before "--", file and directory names for its
# paths.
expect "filever show -" -r -R --shallow --part --all --missing --malformed --loose --json --hash --relative-to -j --no-progress --archives --depth --archive-limit --archive-memory --sbom=cyclonedx --help -h --version
expect "filever show --arc" --archives --archive-limit --archive-memory
expect "filever show --depth "
expect "filever show --depth 2 --archive-memory 1M " -odd "#tag" a:b dir/ file "my file"
expect "filever show --archive-limit "
expect "filever show --archive-limit 1G " -odd "#tag" a:b dir/ file "my file"
expect "filever show --archive-limit=1G --archives " -odd "#tag" a:b dir/ file "my file"
expect "filever show --j" --json
expect "filever show --h" --hash --help
expect "filever show --m" --missing --malformed
expect "filever show --l" --loose
expect "filever show --no" --no-progress
expect "filever show -r -" -r -R --shallow --part --all --missing --malformed --loose --json --hash --relative-to -j --no-progress --archives --depth --archive-limit --archive-memory --sbom=cyclonedx --help -h --version
expect "filever show -j " 
expect "filever show -j 2 " -odd "#tag" a:b dir/ file "my file"
expect "filever show " -odd "#tag" a:b dir/ file "my file"
expect "filever show -r --json f" file
expect "filever show di" dir/
# diff: its options, and names for OLD and NEW alone.
expect "filever diff -" --archives --depth --archive-limit --archive-memory --all --json --html --fail-on -j --help -h --version
expect "filever diff --depth "
expect "filever diff --fail-on " 
expect "filever diff --fail-on=down --json f" file
expect "filever diff dir/ fi" file
expect "filever diff dir/ file "
expect "filever show dir/" dir/inner
expect "filever show my" "my file"
expect "filever show 'my f" "my file"
expect "filever show my\\ f" "my file"
expect "filever show file --j" --json
expect "filever show file -j 2 di" dir/
expect "filever show -- -" -odd
expect "filever show -- file -" -odd
expect "filever show nothing"

# compare, prereq, pack: only @PATH operands are completed, and only as
# many as the subcommand takes. Readline keeps the '@' in the text it
# replaces, although '@' breaks words. The replies are quoted for the shell,
# unless the user has opened a quote.
expect "filever compare @" @-odd @./#tag @a:b @dir/ @file "@my\\ file"
expect "filever compare @fi" @file
expect "filever compare @di" @dir/
expect "filever compare @dir/" @dir/inner
expect "filever compare @my" "@my\\ file"
expect "filever compare @'my f" "my file"
expect "filever prereq '@#ACME:1.0#@ a' @f" @file
expect "filever prereq @file @f" @file
expect "filever pack @f" @file
# A name that begins with '#' is given as @./#name: "@#" begins a text.
expect "filever compare @./#" @./#tag
expect "filever compare @#"
expect "filever compare f"
expect "filever compare @file @file @f"
expect "filever pack @file @f"
expect "filever compare @file --" --help --version
expect "filever pack -- -"

# test: A OP B, the six operators in the middle, @PATH on either side of
# them and nothing after B.
expect "filever test @fi" @file
expect "filever test 1.0 " lt le eq ne ge gt
expect "filever test @file g" ge gt
expect "filever test 1.0 l^ 2.0" le lt
expect "filever test 1.0 @f"
expect "filever test 1.0 lt @f" @file
expect "filever test 1.0 lt @file @f"
expect "filever test 1.0 lt 2.0 "
expect "filever test @#"
expect "filever test -" --help -h --version
expect "filever test 1.0 -- -" 

# Readline replaces only the text behind a ':' or '=', as long as they break
# words.
expect "filever show a:" b
expect "filever compare @a:" b
COMP_WORDBREAKS=${default_breaks//:/}
expect "filever show a:" a:b
expect "filever compare @a:" @a:b
COMP_WORDBREAKS=$default_breaks

# make: its options, and nothing for their values.
expect "filever make --v" --vendor --version
expect "filever make --vendor ACME --r" --revision
expect "filever make --vendor " 
expect "filever make --vendor=ACME --p" --plain
expect "filever make --plain --d" --description --date --def
expect "filever make --date @0 f"
expect "filever make --h" --help
expect "filever make -- --"

# lint: --json, then texts and @PATH operands, as many as wanted.
expect "filever lint -" --json --help -h --version
expect "filever lint @file --j" --json
expect "filever lint @fi" @file
expect "filever lint @file @di" @dir/
expect "filever lint --json -- @f" @file
expect "filever lint f"
expect "filever lint @#"

# set and unset: --old, FILE as a name, then set's TEXT as @PATH.
expect "filever set -" --old --help -h --version
expect "filever set file --o" --old
expect "filever set file --old @fi" @file
expect "filever set fi" file
expect "filever set --old di" dir/
expect "filever set file @fi" @file
expect "filever set file fi"
expect "filever set file @file @f"
expect "filever unset --old my" "my file"
expect "filever unset file @f"

# unpack: a number, nothing to complete.
expect "filever unpack "
expect "filever unpack @f"
expect "filever unpack 0x8"
expect "filever unpack 0x8 --v" --version

echo "completion: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
