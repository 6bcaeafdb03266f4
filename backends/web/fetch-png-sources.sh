#!/usr/bin/env bash
# Debian's own sources of zlib and libpng, which the browser build compiles
# with emcc (Emscripten's ports would download theirs from elsewhere). They
# are fetched once for the machine by scripts/install-deps.sh, as its
# packages are: in the version the archive holds then, with Debian's patches
# applied (libpng's security fixes among them), through a private source
# list that names the mirrors of the system's own lists, so that the
# system's apt configuration is left alone. The build only reads them.
#   backends/web/fetch-png-sources.sh          fetches them unless they are there
#   backends/web/fetch-png-sources.sh --where  prints the folder holding zlib/ and libpng/
set -euo pipefail

out=${WENDERLOW_WEB_SOURCES:-/var/cache/wenderlow/web-sources}
if [ "${1:-}" = --where ]; then
    echo "$out"
    exit 0
fi
[ -f "$out/zlib/inflate.c" ] && [ -f "$out/libpng/pngread.c" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cache/archives/partial"

# The mirrors of the system's suites, from deb822 or one-line lists: the
# main suite and its updates, and the security archive where it is named.
uris=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
if [ -f /etc/apt/sources.list ]; then
    uris+=$'\n'$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }' \
        /etc/apt/sources.list)
fi
mirror=$(grep -v -e security -e '^$' <<<"$uris" | head -n 1 || true)
security=$(grep security <<<"$uris" | head -n 1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

# The newest sources the archive holds; where a mirror lists security
# updates whose files it does not have, the newest of the main suite.
fetch() {
    local list=$work/sources.list
    rm -rf "$work/lists" "$work/download" && mkdir -p "$work/lists/partial" "$work/download"
    printf '%s\n' "$@" > "$list"
    local apt_options=(-o "Dir::Etc::SourceList=$list" -o Dir::Etc::SourceParts=/nonexistent
                       -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o Debug::NoLocking=1)
    apt-get "${apt_options[@]}" update -q &&
        (cd "$work/download" && apt-get "${apt_options[@]}" source --download-only -q zlib libpng1.6)
}
main_suites=("deb-src $mirror bookworm main" "deb-src $mirror bookworm-updates main")
if ! { [ -n "$security" ] && fetch "${main_suites[@]}" "deb-src $security bookworm-security main"; }; then
    [ -n "$security" ] && echo "The security archive's sources could not be had: taking the main suite's." >&2
    fetch "${main_suites[@]}"
fi

# The upstream tarballs with Debian's patches applied, as Debian builds them;
# put in place whole, so that a fetch cut short leaves nothing half there.
unpack() {
    local package=$1 into=$2 patch
    mkdir -p "$into"
    tar -xf "$(ls "$work"/download/"$package"_*.orig.tar.* | head -n 1)" -C "$into" --strip-components=1
    tar -xf "$(ls "$work"/download/"$package"_*.debian.tar.* | head -n 1)" -C "$into"
    grep -v -E '^[[:space:]]*(#|$)' "$into/debian/patches/series" | while read -r patch _; do
        patch -s -p1 -d "$into" < "$into/debian/patches/$patch"
    done
    ls "$work"/download/"$package"_*.dsc | sed 's|.*/||' > "$into/debian/fetched-from"
}
unpack zlib "$work/new/zlib"
unpack libpng1.6 "$work/new/libpng"
mkdir -p "$(dirname "$out")"
rm -rf "$out"
mv "$work/new" "$out"
chmod -R a+rX "$out"
echo "Debian's sources of zlib and libpng are in $out: $(cat "$out"/zlib/debian/fetched-from "$out"/libpng/debian/fetched-from | tr '\n' ' ')"
