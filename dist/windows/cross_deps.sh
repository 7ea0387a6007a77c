#!/bin/sh
# Cross-builds the libraries of the Windows programs (SDL2, zlib, libpng, FreeType) from
# Debian's own source packages, of the versions the Linux build uses, with mingw-w64.
# Each goes into a prefix of its own under the cache folder, keyed by its version, so a
# second run builds nothing. Prints the prefixes, one per line, on standard output.
#   dist/windows/cross_deps.sh TOOLCHAIN_FILE
set -e
toolchain=$1
cache=${TQ_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tqworm/win64}
mkdir -p "$cache"
jobs=$(nproc 2>/dev/null || echo 4)

# deb-src entries beside the configured Debian deb entries (security updates included, whose
# versions the installed packages may have), added once (root only).
src_list=/etc/apt/sources.list.d/tqworm-src.sources
ensure_deb_src() {
    if grep -rqs -e '^deb-src ' -e '^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    entries=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        sed -n '/^Types:/,/^$/p' | sed 's/^Types: *deb$/Types: deb-src/')
    legacy=$(sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list 2>/dev/null || true)
    if [ "$(id -u)" != 0 ]; then
        echo "The Windows build needs Debian's source packages; as root, run:" >&2
        [ -n "$entries" ] && echo "  sed 's/^Types: *deb\$/Types: deb-src/' /etc/apt/sources.list.d/*.sources >$src_list" >&2
        [ -n "$legacy" ] && echo "  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/tqworm-src.list" >&2
        echo "  apt-get update" >&2
        exit 1
    fi
    [ -n "$entries" ] && echo "$entries" >"$src_list"
    [ -n "$legacy" ] && echo "$legacy" >/etc/apt/sources.list.d/tqworm-src.list
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q >&2
}

# version BINARY_PACKAGE: the installed version of a Debian package (what Linux builds with).
version() {
    dpkg-query -W -f='${Version}' "$1"
}

# fetch SOURCE_PACKAGE VERSION: unpacks Debian's source into $cache/src/, once; prints its folder.
fetch() {
    dir="$cache/src/$1_$(echo "$2" | tr : _)"
    if [ ! -f "$dir/.unpacked" ]; then
        ensure_deb_src
        rm -rf "$dir" && mkdir -p "$dir" || return 1
        (cd "$dir" && apt-get source -q --download-only "$1=$2" >&2 &&
            dpkg-source --no-check -x ./*.dsc tree >&2) || return 1
        touch "$dir/.unpacked"
    fi
    echo "$dir/tree"
}
# source SOURCE_PACKAGE VERSION: fetch, failing the whole script when it fails.
source_tree() {
    fetch "$@" >/dev/null || exit 1
    echo "$cache/src/$1_$(echo "$2" | tr : _)/tree"
}

# cmake_build NAME SOURCE_TREE PREFIX [CMAKE_OPTIONS]: configures, builds and installs once.
cmake_build() {
    name=$1 src=$2 prefix=$3
    shift 3
    [ -f "$prefix/.built" ] && return 0
    [ -d "$src" ] || { echo "No source tree for $name" >&2; exit 1; }
    echo "Cross-building $name into $prefix" >&2
    rm -rf "$prefix" "$prefix.build"
    cmake -S "$src" -B "$prefix.build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >&2
    cmake --build "$prefix.build" -j "$jobs" >&2
    cmake --install "$prefix.build" >&2
    rm -rf "$prefix.build"
    touch "$prefix/.built"
}

# src_version SOURCE_PACKAGE BINARY_PACKAGE: unpacks the source of the installed version, or,
# when the archive no longer serves it (a security update replaced it), the nearest one it
# does (newest first); prints the version unpacked.
src_version() {
    want=$(version "$2")
    for v in "$want" $(cache_versions "$1"); do
        [ -f "$cache/src/$1_$(echo "$v" | tr : _)/.unpacked" ] && { echo "$v"; return; }
    done
    ensure_deb_src
    have=$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vr)
    for v in "$want" $have; do
        if fetch "$1" "$v" >/dev/null 2>&1; then
            [ "$v" = "$want" ] || echo "Debian's archive no longer serves $1 $want; building $v" >&2
            echo "$v"
            return
        fi
    done
    echo "No source package of $1 could be fetched from the configured Debian suites" >&2
    exit 1
}
# Versions of a source package already unpacked in the cache.
cache_versions() {
    ls -d "$cache/src/$1_"* 2>/dev/null | sed "s|.*/$1_||" | sort -Vr
}

v_sdl=$(src_version libsdl2 libsdl2-dev)
v_zlib_full=$(src_version zlib zlib1g-dev)
v_zlib=$(echo "$v_zlib_full" | sed "s/^[0-9]*://")
v_png=$(src_version libpng1.6 libpng-dev)
v_ft=$(src_version freetype libfreetype-dev)
key=$(x86_64-w64-mingw32-g++-posix -dumpversion)

sdl=$cache/sdl2-$v_sdl-gcc$key
cmake_build SDL2 "$(source_tree libsdl2 "$v_sdl")" "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF
# zlib: the static library alone (Debian's source leaves out the resources of the DLL).
zlib=$cache/zlib-$v_zlib-gcc$key
if [ ! -f "$zlib/.built" ]; then
    src=$(source_tree zlib "$v_zlib_full")
    echo "Cross-building zlib into $zlib" >&2
    rm -rf "$zlib" "$zlib.build"
    cmake -S "$src" -B "$zlib.build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release >&2
    cmake --build "$zlib.build" -j "$jobs" --target zlibstatic >&2
    mkdir -p "$zlib/include" "$zlib/lib"
    cp "$src/zlib.h" "$zlib.build/zconf.h" "$zlib/include/"
    cp "$zlib.build/libzlibstatic.a" "$zlib/lib/libz.a"
    rm -rf "$zlib.build"
    touch "$zlib/.built"
fi
png=$cache/libpng-$v_png-zlib-$v_zlib-gcc$key
cmake_build libpng "$(source_tree libpng1.6 "$v_png")" "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$zlib/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$zlib/include"
# FreeType on the same zlib (its own copy would clash with it in tqtool).
ft=$cache/freetype-$v_ft-zlib-$v_zlib-gcc$key
cmake_build FreeType "$(source_tree freetype "$v_ft")" "$ft" -DBUILD_SHARED_LIBS=OFF \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$zlib/lib/libz.a" -DZLIB_INCLUDE_DIR="$zlib/include" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON

# GoogleTest for the cross build's tests, from the sources Debian's libgtest-dev installs.
gtest=$cache/googletest-$(version libgtest-dev)-gcc$key
cmake_build GoogleTest /usr/src/googletest "$gtest" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF

# The licence of each library, in its prefix, for the packages that ship it.
licence() {
    if [ -f "$2" ]; then cp "$2" "$1/LICENCE.txt"; else echo "No licence text at $2" >&2; fi
}
licence "$sdl" "$(source_tree libsdl2 "$v_sdl")/LICENSE.txt"
licence "$zlib" "$(source_tree zlib "$v_zlib_full")/LICENSE"
licence "$png" "$(source_tree libpng1.6 "$v_png")/LICENSE"
licence "$ft" "$(source_tree freetype "$v_ft")/docs/FTL.TXT"

echo "$sdl"
echo "$zlib"
echo "$png"
echo "$ft"
echo "$gtest"
