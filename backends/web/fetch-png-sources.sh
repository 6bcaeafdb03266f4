#!/usr/bin/env bash
# Fetches Debian's own sources of zlib and libpng into a folder of the build,
# for the web build to compile with emcc: Emscripten's ports would download
# theirs from elsewhere. A private source list names the mirror that the
# system's own list names, so the system's apt configuration is left alone.
#   backends/web/fetch-png-sources.sh <folder>
# leaves <folder>/zlib and <folder>/libpng.
set -euo pipefail

out=$1
zlib_version=1:1.2.13.dfsg-1
libpng_version=1.6.39-2+deb12u5
[ -f "$out/zlib/inflate.c" ] && [ -f "$out/libpng/pngread.c" ] && exit 0

work=$out/apt
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"

# The mirror of the system's main suite, from deb822 or one-line lists.
mirror=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -n 1 || true)
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
    mirror=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list)
fi
mirror=${mirror:-http://deb.debian.org/debian}
echo "deb-src $mirror bookworm main" > "$work/sources.list"

apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o Debug::NoLocking=1)
apt-get "${apt_options[@]}" update -q
(cd "$work/download" && apt-get "${apt_options[@]}" source --download-only -q \
    "zlib=$zlib_version" "libpng1.6=$libpng_version")

# The upstream tarballs with Debian's patches applied (libpng's security
# fixes among them), as Debian builds them.
unpack() {
    local package=$1 into=$2 patch
    rm -rf "$into" && mkdir -p "$into"
    tar -xf "$(ls "$work"/download/"$package"_*.orig.tar.* | head -n 1)" -C "$into" --strip-components=1
    tar -xf "$(ls "$work"/download/"$package"_*.debian.tar.* | head -n 1)" -C "$into"
    grep -v -E '^[[:space:]]*(#|$)' "$into/debian/patches/series" | while read -r patch _; do
        patch -s -p1 -d "$into" < "$into/debian/patches/$patch"
    done
}
unpack zlib "$out/zlib"
unpack libpng1.6 "$out/libpng"
