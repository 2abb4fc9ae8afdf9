#!/usr/bin/env bash
# railshot in a browser: installs what is missing, builds build/web (the
# page: index.html, railshot.js, railshot.wasm and railshot.data with the
# content and font), then serves it on 127.0.0.1 and prints the address.
#   ./web.sh              build and serve (port 8080, or RAILSHOT_WEB_PORT)
#   ./web.sh --build-only build only (test.sh uses this)
#   ./web.sh --shots [N..] build, then take the phone-sized pictures of each
#                         level (or of levels N..) in headless Chromium into
#                         docs/web (web/test/shots.js)
# build/web is reused: a second build compiles only what changed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/build-common.sh"
cd "$RAILSHOT_ROOT"

serve=1
shots=0
case "${1:-}" in
    --build-only) serve=0 ;;
    --shots)
        serve=0
        shots=1
        shift
        ;;
    "") ;;
    *)
        echo "usage: ./web.sh [--build-only | --shots [LEVEL...]]" >&2
        exit 2
        ;;
esac

"$RAILSHOT_ROOT/scripts/install-web-deps.sh" "$RAILSHOT_ROOT/build/web-deps" || rs_fail "installing the browser build's dependencies"

# Node runs emcc's tools; Debian's emscripten finds its node modules here.
export NODE_PATH=/usr/share/nodejs
generator=()
if [[ ! -f build/web/CMakeCache.txt ]]; then
    generator=(-G "Unix Makefiles")
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
fi
emcmake cmake -S "$RAILSHOT_ROOT" -B build/web "${generator[@]}" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DRAILSHOT_WERROR=ON "-DRAILSHOT_BULLET_SOURCE=$RAILSHOT_ROOT/build/web-deps/bullet-src" >/dev/null ||
    rs_fail "configuring build/web"
start=$SECONDS
cmake --build build/web -j"$RAILSHOT_JOBS" || rs_fail "building build/web"
echo "web.sh: build/web built in $((SECONDS - start)) s; railshot.wasm is $(stat -c %s build/web/railshot.wasm) bytes"

if ((shots)); then
    NODE_PATH="$RAILSHOT_ROOT/web/test/node_modules" node "$RAILSHOT_ROOT/web/test/shots.js" build/web docs/web "$@"
    exit
fi

if ((serve)); then
    port=${RAILSHOT_WEB_PORT:-8080}
    # Only the page's files, gzip-compressed for browsers that take it; the
    # rest of the build folder is not served.
    exec python3 "$RAILSHOT_ROOT/scripts/serve-web.py" build/web --port "$port" --bind 127.0.0.1
fi
