#!/bin/sh
# The archive follows the content folders without a clean build: a level script added, then
# removed, then another renamed, each followed by a build as a modder would run it. The
# content's own CMakeLists.txt builds a scratch copy of content/ with this build's tqtool.
# Usage: tests/content_follows_folders.sh SOURCE_DIR TQTOOL
set -eu
src=$1
tqtool=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT INT TERM
cp -R "$src/content" "$dir/content"
cat >"$dir/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.25)
project(follow NONE)
add_executable(tqtool IMPORTED)
set_target_properties(tqtool PROPERTIES IMPORTED_LOCATION "$tqtool")
add_subdirectory(content)
CM
fail() {
    echo "content_follows_folders: $*" >&2
    exit 1
}
# build WHAT: builds, and fails unless the archive was packed again.
build() {
    cmake --build "$dir/b" >"$dir/build.txt" 2>&1 || { cat "$dir/build.txt"; fail "$1: build failed"; }
    grep -q "Packing tq.rhf" "$dir/build.txt" || { cat "$dir/build.txt"; fail "$1: not packed again"; }
}

cmake -S "$dir" -B "$dir/b" -G Ninja >/dev/null
build "the first build"
cp "$dir/b/bin/tq.rhf" "$dir/first.rhf"
cmake --build "$dir/b" | grep -q "no work to do" || fail "a second build packed again"

last=$(cd "$dir/content/levels" && ls -- *.txt | sort | tail -n 1)
cp "$dir/content/levels/$last" "$dir/content/levels/31_newbie.txt"
build "a level added"
cmp -s "$dir/first.rhf" "$dir/b/bin/tq.rhf" && fail "a level added left the archive as it was"

rm "$dir/content/levels/31_newbie.txt"
build "the level removed"
cmp -s "$dir/first.rhf" "$dir/b/bin/tq.rhf" || fail "the level removed is still in the archive"

first=$(cd "$dir/content/levels" && ls -- *.txt | sort | head -n 1)
mv "$dir/content/levels/$first" "$dir/content/levels/00_renamed.txt"
build "a level renamed"
echo "content_follows_folders: the archive followed an added, a removed and a renamed level"
