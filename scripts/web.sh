#!/usr/bin/env bash
# The browser build. `./scripts/web.sh` installs what is missing, builds into build-web/ and serves
# the page on 127.0.0.1 (the address is printed); `./scripts/web.sh build` only builds, leaving the
# page at build-web/index.html. SDL2, Bullet and SQLite are built once for WebAssembly from
# Debian's source packages and cached under build-web/deps/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
deps=$out/deps
prefix=$deps/prefix
jobs=$(nproc)
export NODE_PATH=/usr/share/nodejs   # emcc's own JavaScript tools need Debian's node-acorn
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

say() { echo "web: $*" >&2; }

install_packages() {
    # The host's compiler and Tcl make SQLite's single-file source; the rest is the browser build's.
    local packages=(emscripten chromium build-essential dpkg-dev tcl cmake ninja-build nlohmann-json3-dev
        libglm-dev libstb-dev fonts-dejavu-core fonts-vlgothic fonttools)
    command -v npm >/dev/null || packages+=(npm)
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# apt-get source needs a deb-src entry for the suites the binary packages come from.
enable_sources() {
    grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && return 0
    grep -qs '^deb-src' /etc/apt/sources.list 2>/dev/null && return 0
    say "adding deb-src entries for apt-get source"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    $sudo apt-get update -qq
}

# The recipe's identity: a change to this function or to the toolchain rebuilds the prefix.
deps_key() {
    { declare -f build_deps; cat /usr/share/emscripten/emscripten-version.txt; } | sha256sum | cut -c1-16
}

build_deps() {
    local src=$deps/src bld=$deps/build
    rm -rf "$prefix" "$bld"
    mkdir -p "$src" "$bld" "$prefix/lib" "$prefix/include"
    if ! ls -d "$src"/libsdl2-2*/ "$src"/bullet-3*/ "$src"/sqlite3-3*/ >/dev/null 2>&1; then
        enable_sources
        say "fetching the sources of SDL2, Bullet and SQLite"
        (cd "$src" && apt-get source -qq libsdl2 bullet sqlite3 >/dev/null 2>&1)
    fi
    local sdl bullet sqlite
    sdl=$(ls -d "$src"/libsdl2-2*/ | head -1)
    bullet=$(ls -d "$src"/bullet-3*/ | head -1)
    sqlite=$(ls -d "$src"/sqlite3-3*/ | head -1)

    say "building SQLite"
    mkdir -p "$bld/sqlite"
    (cd "$bld/sqlite" && "$sqlite/configure" --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c >/dev/null)
    emcc -Os -c "$bld/sqlite/sqlite3.c" -o "$bld/sqlite/sqlite3.o" -DSQLITE_OMIT_LOAD_EXTENSION \
        -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0 -DSQLITE_OMIT_DEPRECATED \
        -DSQLITE_USE_ALLOCA
    emar rcs "$prefix/lib/libsqlite3.a" "$bld/sqlite/sqlite3.o"
    cp "$bld/sqlite/sqlite3.h" "$bld/sqlite/sqlite3ext.h" "$prefix/include/"

    say "building Bullet"
    emcmake cmake -S "$bullet" -B "$bld/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
        -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF \
        -DBUILD_CLSOCKET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DUSE_GLUT=OFF -DINSTALL_LIBS=ON >/dev/null
    cmake --build "$bld/bullet" -j"$jobs" --target LinearMath BulletCollision BulletDynamics BulletSoftBody >/dev/null
    for d in LinearMath BulletCollision BulletDynamics BulletSoftBody; do
        cmake --install "$bld/bullet/src/$d" >/dev/null
    done
    cp "$bullet/src/btBulletDynamicsCommon.h" "$bullet/src/btBulletCollisionCommon.h" "$prefix/include/bullet/"

    say "building SDL2"
    emcmake cmake -S "$sdl" -B "$bld/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >/dev/null
    cmake --build "$bld/sdl2" -j"$jobs" >/dev/null
    cmake --install "$bld/sdl2" >/dev/null

    # Header-only libraries are copied: pointing CMake at the host's /usr would pull in host headers.
    mkdir -p "$prefix/share/cmake"
    cp -r /usr/share/cmake/nlohmann_json /usr/share/cmake/glm "$prefix/share/cmake/"
    cp -r /usr/include/nlohmann /usr/include/glm "$prefix/include/"
    rm -rf "$bld"
}

ensure_deps() {
    local key
    key=$(deps_key)
    if [ "$(cat "$prefix/.key" 2>/dev/null)" = "$key" ]; then return 0; fi
    say "building the libraries for WebAssembly (once; cached in build-web/deps)"
    local start=$SECONDS
    build_deps
    echo "$key" >"$prefix/.key"
    say "libraries ready in $((SECONDS - start)) s"
}

# Node packages for the browser test, pinned by the lockfile in tests/web/.
ensure_node_packages() {
    local dir=$out/node
    if cmp -s "$root/tests/web/package-lock.json" "$dir/package-lock.json" && [ -d "$dir/node_modules" ]; then
        return 0
    fi
    mkdir -p "$dir"
    cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$dir/"
    say "installing the browser test's node packages"
    (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}

build_game() {
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DSTROKEFALL_WERROR="$werror" -DSTROKEFALL_TESTS=OFF -DSTROKEFALL_BENCH=OFF >/dev/null
    cmake --build "$out" --parallel "$jobs"
    local total=0 f size
    for f in strokefall.js strokefall.wasm strokefall.data; do
        size=$(gzip -9c "$out/$f" | wc -c)
        total=$((total + size))
    done
    say "built build-web/index.html; the download is $((total / 1024)) KB with gzip"
}

install_packages
ensure_deps
case "${1:-serve}" in
    deps)
        ;;
    build)
        build_game
        ;;
    test-deps)
        build_game
        ensure_node_packages
        ;;
    serve)
        build_game
        exec node "$root/scripts/serve-web.mjs" "$out" "${PORT:-8080}"
        ;;
    *)
        echo "usage: scripts/web.sh [build | deps | test-deps]   (no argument: build and serve)" >&2
        exit 2
        ;;
esac
