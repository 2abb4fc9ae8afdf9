#!/usr/bin/env bash
# Installs what the browser build and its test need, only what is missing:
#   - Debian's emscripten (emcc), chromium (the test's headless browser),
#     node and npm, and dpkg-dev (for apt-get source);
#   - Bullet's source (Debian's bullet source package), unpacked once into
#     DIR (default build/web-deps/bullet-src), since the browser build
#     compiles Bullet with emcc itself;
#   - the browser test's npm packages (puppeteer-core, told never to fetch a
#     browser of its own) into web/test/node_modules.
# Idempotent: a second run installs nothing and says so. Another install
# holding the package manager's lock is waited for (scripts/apt-wait.sh).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/apt-wait.sh"
DEPS=${1:-$ROOT/build/web-deps}

PACKAGES=(emscripten chromium dpkg-dev)
# Node and npm: Debian's, unless a node with its own npm is installed already
# (some machines carry one that conflicts with Debian's npm package).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    PACKAGES+=(nodejs npm)
fi

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    as_root=(false)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
    echo "install-web-deps: installing ${missing[*]}"
    if ! apt_get install -y --no-install-recommends "${missing[@]}"; then
        apt_get update
        apt_get install -y --no-install-recommends "${missing[@]}"
    fi
fi

# Bullet's source: apt-get source needs a deb-src entry; one is added beside
# the system's own lists, naming the same archive and suites.
mkdir -p "$DEPS"
if [[ ! -f "$DEPS/bullet-src/.unpacked" ]]; then
    src_list=/etc/apt/sources.list.d/railshot-deb-src.sources
    if [[ ! -f "$src_list" ]]; then
        echo "install-web-deps: adding a deb-src entry ($src_list)"
        "${as_root[@]}" tee "$src_list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
        apt_get update
    fi
    rm -rf "$DEPS/bullet-src" "$DEPS/bullet-fetch"
    mkdir -p "$DEPS/bullet-fetch"
    (cd "$DEPS/bullet-fetch" && apt-get source --download-only bullet >/dev/null 2>&1) ||
        { apt_get update && (cd "$DEPS/bullet-fetch" && apt-get source --download-only bullet); }
    # Only the sources the engine links (Bullet's own src/ folder) are kept.
    tarball=$(ls "$DEPS"/bullet-fetch/bullet_*.orig.tar.* | head -n 1)
    mkdir -p "$DEPS/bullet-src"
    tar -xf "$tarball" -C "$DEPS/bullet-src" --strip-components=1 --wildcards '*/src/*'
    rm -rf "$DEPS/bullet-fetch"
    touch "$DEPS/bullet-src/.unpacked"
    echo "install-web-deps: Bullet source unpacked into $DEPS/bullet-src"
fi

# The browser test's packages, as locked in web/test/package-lock.json.
if [[ -f "$ROOT/web/test/package-lock.json" && ! -d "$ROOT/web/test/node_modules/puppeteer-core" ]]; then
    echo "install-web-deps: npm ci in web/test"
    (cd "$ROOT/web/test" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts)
fi
echo "install-web-deps: ready"
