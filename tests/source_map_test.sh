#!/bin/bash
# The tree's shape, as docs/development.md draws it: headers are included by their folder from
# the repository's root, no header name is in two folders, no include path climbs or names a
# folder of its own, libraries never reach into a program's folder, and no program reaches into
# another's, by a header or by linking a library built there. A file that breaks a rule is named
# with its line.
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
for library in conversion repair keyboard report runtime x11 control typing input_method press accessibility; do
    reach=$(git ls-files "$library/*.h" "$library/*.cpp" |
        xargs -r grep -nE "^\s*#\s*include\s*\"($programs)/")
    [ -z "$reach" ] || fail "$library/ reaches into a program's folder:
$reach"
done
# Nor does one program reach into another's, by its headers or by the libraries its folder
# builds. auto/ibus/ and auto/fcitx5/ are programs of their own inside auto/: a folder belongs to
# the deepest program folder it is in.
program_folders='app cli fix auto auto/ibus auto/fcitx5 indicator'
owner() {
    local path=$1 found='' folder
    for folder in $program_folders; do
        case $path in "$folder"/*) [ ${#folder} -gt ${#found} ] && found=$folder ;; esac
    done
    echo "$found"
}
for from in $program_folders; do
    files=$(git ls-files "$from/*.h" "$from/*.cpp" | while read -r file; do
        [ "$(owner "$file")" = "$from" ] && echo "$file"
    done)
    [ -n "$files" ] || continue
    reach=$(echo "$files" | xargs grep -nE '^\s*#\s*include\s*"[^"]*"' |
        while IFS= read -r line; do
            header=$(echo "$line" | sed -E 's/.*#\s*include\s*"([^"]*)".*/\1/')
            into=$(owner "$header")
            [ -n "$into" ] && [ "$into" != "$from" ] && echo "$line"
        done)
    [ -z "$reach" ] || fail "$from/ reaches into another program's folder:
$reach"
done
cmake_files=$(git ls-files '*CMakeLists.txt')
for into in $program_folders; do
    for list in $cmake_files; do
        [ "$(owner "$list")" = "$into" ] || continue
        for library in $(sed -nE 's/^\s*add_library\(\s*([A-Za-z0-9_]+).*/\1/p' "$list"); do
            for other in $cmake_files; do
                from=$(owner "$other")
                [ -n "$from" ] && [ "$from" != "$into" ] || continue
                use=$(grep -nw -- "$library" "$other" | grep -v '^[0-9]*:\s*#')
                [ -z "$use" ] || fail "$other links $library, a library of $into/:
$use"
            done
        done
    done
done
exit $failed
