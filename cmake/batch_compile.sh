#!/usr/bin/env bash
# The compiler launcher of the build (cmake/Torva.cmake): runs the compile line
# it is given (the compiler cache first when there is one). A batch source
# (build/.../batches/...) that does not compile as one unit (two of its files
# define the same name in their anonymous namespaces, say) is compiled again
# file by file and the objects are joined into the batch's object with
# `ld -r`, so a new file that clashes with its neighbours never breaks the
# build: it only says which batch to mend (ALONE in the folder's
# CMakeLists.txt). A file that does not compile on its own fails as always.
set -u
args=("$@")
src="" obj="" dep=""
for ((i = 0; i < ${#args[@]}; i++)); do
    case "${args[i]}" in
        -c) src=${args[i + 1]} ;;
        -o) obj=${args[i + 1]} ;;
        -MF) dep=${args[i + 1]} ;;
    esac
done
case "$src" in
    */batches/*.cpp) ;;
    *) exec "$@" ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/torva_batch.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
if "$@" 2>"$work/stderr"; then
    cat "$work/stderr" >&2
    exit 0
fi

# The batch's files by their path under the source root, found through the
# compile line's -I directories.
members=()
while IFS= read -r line; do
    [[ $line =~ ^#include\ \"(.*)\"$ ]] || continue
    rel=${BASH_REMATCH[1]} found=""
    for a in "${args[@]}"; do
        if [[ $a == -I* && -f ${a#-I}/$rel ]]; then
            found=${a#-I}/$rel
            break
        fi
    done
    if [ -z "$found" ]; then
        cat "$work/stderr" >&2
        echo "batch_compile: $rel of $src not found" >&2
        exit 1
    fi
    members+=("$found")
done <"$src"

parts=() deps=()
for ((k = 0; k < ${#members[@]}; k++)); do
    one=()
    for ((i = 0; i < ${#args[@]}; i++)); do
        one+=("${args[i]}")
        case "${args[i]}" in
            -c) one+=("${members[k]}") ;;
            -o) one+=("$work/$k.o") ;;
            -MF) one+=("$work/$k.d") ;;
            *) continue ;;
        esac
        i=$((i + 1))
    done
    # a file that fails alone fails the build with its own messages
    "${one[@]}" || exit 1
    parts+=("$work/$k.o")
    deps+=("$work/$k.d")
done
ld -r -o "$obj" "${parts[@]}" || exit 1
if [ -n "$dep" ]; then
    {
        printf '%s: %s' "$obj" "$src"
        for d in "${deps[@]}"; do
            sed -e '1s/^[^:]*://' -e 's/\\$//' "$d" | tr '\n' ' '
        done
        printf '\n'
    } >"$dep"
fi
{
    echo "batch_compile: the files of $src do not compile as one unit; each was compiled"
    echo "alone. Take the file named below out of the batch (ALONE in its folder's"
    echo "CMakeLists.txt) or rename the name it shares with another file of the batch:"
    grep -m 8 -E 'error|In file included from' "$work/stderr"
} >&2
exit 0
