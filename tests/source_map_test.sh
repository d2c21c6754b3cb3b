#!/bin/bash
# The tree's shape, as docs/development.md draws it: headers are included by their folder from
# the repository's root, no header name is in two folders, no include path climbs or names a
# folder of its own, and libraries never reach into a program's folder. A file that breaks a
# rule is named with its line.
set -u
root=${1:?usage: source_map_test.sh REPOSITORY_ROOT}
cd "$root" || exit 1
git rev-parse --git-dir >/dev/null 2>&1 || exit 77 # a copy of the tree without git's files
failed=0
fail() {
    echo "$1"
    failed=1
}

sources=$(git ls-files '*.h' '*.cpp')

# An include without a folder is found only through an include path of its own (Qt's
# generated .moc files excepted: they are in the build tree, beside the test).
bare=$(echo "$sources" | xargs grep -n '^\s*#\s*include\s*"[^/"]*"' | grep -v '\.moc"')
[ -z "$bare" ] || fail "includes without their folder (write \"folder/name.h\"):
$bare"

doubled=$(git ls-files '*.h' | xargs -n1 basename | sort | uniq -d)
for name in $doubled; do
    fail "the header name $name is in two folders: $(git ls-files "*/$name" | tr '\n' ' ')"
done

paths=$(git ls-files '*CMakeLists.txt' | xargs grep -n 'include_directories' |
    grep -E '\.\.|CMAKE_CURRENT_SOURCE_DIR|PROJECT_SOURCE_DIR}/')
[ -z "$paths" ] || fail "include paths other than the repository's root:
$paths"

# The libraries below the programs include nothing of a program's folder.
programs='app|cli|fix|auto|indicator'
for library in conversion repair keyboard report runtime x11 control typing input_method; do
    reach=$(git ls-files "$library/*.h" "$library/*.cpp" |
        xargs -r grep -nE "^\s*#\s*include\s*\"($programs)/")
    [ -z "$reach" ] || fail "$library/ reaches into a program's folder:
$reach"
done
# Nor does one program reach into another's.
for pair in fix:auto auto:fix cli:fix cli:auto app:fix app:auto indicator:fix indicator:auto; do
    from=${pair%%:*} into=${pair##*:}
    reach=$(git ls-files "$from/*.h" "$from/*.cpp" | xargs -r grep -nE "^\s*#\s*include\s*\"$into/")
    [ -z "$reach" ] || fail "$from/ reaches into $into/:
$reach"
done
exit $failed
