#!/usr/bin/env bash
# One command to set up, build and play or test the game on Debian 12 or Ubuntu.
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-play}

usage() {
  cat <<EOF
usage: $0 [play|web|test|-h|--help]

  play   (the default) installs the packages the build needs that are missing, builds the
         game alone and starts it on this desktop; needs a display (DISPLAY or WAYLAND_DISPLAY)
  web    installs what the web build needs that is missing (Debian's Emscripten), builds the
         page (build/web/site) and serves it on 127.0.0.1 (port \$SNAKE_WEB_PORT, 8080 when
         unset), printing its address; Ctrl+C stops the server
  test   installs what the build and the tests need, builds everything (the Windows program,
         the web page, the Linux game, tests and benchmarks, the sanitizer build) and runs every
         test, the desktop ones under an X server or a Wayland compositor of their own, the
         browser ones in headless Chromium (the smoke cases in Firefox ESR and WebKitGTK too,
         with puppeteer-core from npm in build/node) and the Debian package's, then each fuzz
         target for 45 seconds; ends with each stage's time, the tests that failed and the cases
         run again (only when their display, compositor or wineserver could not start). With
         CI=true no test is left out or skipped for a missing tool: it fails
  -h, --help  shows this

Packages come from apt-get, through sudo when you are not root.
EOF
}

build_packages=(cmake ninja-build g++ pkg-config python3 libgtest-dev libgmock-dev
  libbenchmark-dev libstb-dev nlohmann-json3-dev libgtk-3-dev libx11-dev libasound2-dev libsdl2-dev
  libfluidsynth-dev timgm6mb-soundfont  # the game's soundfont is cut from TimGM6mb at build time
  librsvg2-common)  # GTK's SVG loader, only recommended by GTK: a menu's check mark is an SVG
test_packages=(xvfb xauth xdotool x11-utils imagemagick sox espeak-ng strace
  sway wtype grim weston  # the Wayland cases: headless compositors, keys and screenshots
  g++-mingw-w64-i686 wine wine32:i386 fonts-wine
  lintian appstream desktop-file-utils dpkg-dev file fluidsynth
  clang libclang-rt-dev  # the fuzz targets: clang and its libFuzzer and sanitizer runtimes
  chromium chromium-driver python3-selenium  # the browser cases of the web page
  firefox-esr webkit2gtk-driver nodejs)  # the smoke cases in Firefox (from Node.js) and WebKit
# The web page: Debian's Emscripten (its emcc runs on Node.js with Debian's acorn), and the
# music rendered at build time by FluidSynth with TimGM6mb, packed by opusenc.
web_packages=(cmake ninja-build python3 libstb-dev emscripten node-acorn fluidsynth opus-tools
  timgm6mb-soundfont)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
    dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
  fi
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The browser cases' npm packages (puppeteer-core, which drives Firefox), at the versions of
# tests/e2e_web/package-lock.json, in build/node; installed again only when that lock changes.
# Debian's npm is taken only where the machine has no npm (one Node.js may bring its own). When
# the registry cannot be reached the stages still run: the Firefox cases say what is missing.
node_folder=build/node
install_node_packages() {
  local lock=tests/e2e_web/package-lock.json stamp=$node_folder/node_modules/.snake-lock
  if cmp -s "$lock" "$stamp" 2>/dev/null; then return 0; fi
  command -v npm >/dev/null || install_missing npm
  echo "Installing the browser cases' npm packages into $node_folder"
  mkdir -p "$node_folder"
  cp tests/e2e_web/package.json "$lock" "$node_folder/"
  if ! (cd "$node_folder" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error); then
    echo "setup.sh: npm could not install $lock's packages: the Firefox cases will fail" >&2
    return 0
  fi
  cp "$lock" "$stamp"
}

# The package test asks apt whether a bare system gets the game's dependencies: it needs apt's
# package lists, which a fresh machine may not have yet.
have_package_lists() {
  compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null || as_root apt-get update -qq
}

jobs=$(nproc 2>/dev/null || echo 2)

case "$mode" in
  play)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display to show the game on (DISPLAY and WAYLAND_DISPLAY are unset): run this from a desktop session, or use ./setup.sh test to build and test without one." >&2
      exit 1
    fi
    install_missing "${build_packages[@]}"
    cmake --preset default >/dev/null
    # The game alone (with what it loads at run time), not the tests and benchmarks.
    cmake --build --preset default -j "$jobs" --target snake
    exec ./build/default/snake
    ;;
  web)
    install_missing "${web_packages[@]}"
    cmake --preset web >/dev/null
    cmake --build --preset web -j "$jobs"
    port=${SNAKE_WEB_PORT:-8080}
    echo "The game is served at http://127.0.0.1:$port/ (from build/web/site; Ctrl+C stops it)"
    exec python3 -m http.server --bind 127.0.0.1 --directory build/web/site "$port"
    ;;
  test)
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
    install_node_packages
    have_package_lists
    # Every stage runs even when one before it failed (a build's tests only when it built), so
    # one red stage hides none of the others; all that failed are listed at the end.
    summary=() failed=() passed=0
    stage() {
      local name=$1 start=$SECONDS status=0
      shift
      echo "=== $name"
      "$@" || status=$?
      if [ "$status" -eq 0 ]; then
        summary+=("$(printf '%-14s %5d s  passed' "$name" $((SECONDS - start)))")
        passed=$((passed + 1))
      else
        summary+=("$(printf '%-14s %5d s  FAILED (exit code %d)' "$name" $((SECONDS - start)) \
          "$status")")
        failed+=("$name")
      fi
      return "$status"
    }
    skipped() { summary+=("$(printf '%-14s %5s    not run: %s' "$1" - "$2")"); failed+=("$1"); }
    build() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"; }
    failed_tests() {  # the names of a suite's failed tests, under its stage in the summary
      local list=build/$1/Testing/Temporary/LastTestsFailed.log
      if [ -s "$list" ]; then summary+=("$(sed 's/^[0-9]*:/                 /' "$list")"); fi
    }
    # The cases a suite ran again, from the lines they leave in ctest's log (tests/desktop:
    # a case runs again only when its X server, compositor or wineserver could not start).
    run_again_tests() {
      local log=build/$1/Testing/Temporary/LastTest.log lines
      [ -s "$log" ] || return 0
      lines=$(awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
        sub(/^snake-run-again: /, "") { print "                 run again: " name ": " $0 }' "$log")
      if [ -n "$lines" ]; then summary+=("$lines"); fi
    }
    stage "win32 build" build win32 || true
    stage "web build" build web || true  # the browser cases run in the default build's tests
    if stage "build" build default; then
      stage "tests" ctest --preset default -j "$jobs" || failed_tests default
      run_again_tests default
    else
      skipped "tests" "the build failed"
    fi
    if stage "asan build" build asan; then
      # Leak detection on, system libraries' leaks suppressed (the preset's environment); the
      # desktop cases, and the heap-measuring ones that AddressSanitizer's allocator hides, left out.
      stage "asan tests" ctest --preset asan -j "$jobs" -LE "desktop|e2e|heap" || failed_tests asan
    else
      skipped "asan tests" "the asan build failed"
    fi
    # Each fuzz target for 45 seconds, side by side, from the committed corpus.
    if stage "fuzz build" build fuzz; then
      stage "fuzzing" tests/fuzz/run.sh build/fuzz 45 || true
    else
      skipped "fuzzing" "the fuzz build failed"
    fi
    echo "=== setup.sh test, on $jobs cores, ${SECONDS} s in all:"
    printf '%s\n' "${summary[@]}"
    echo "stages: $passed passed, ${#failed[@]} failed"
    if [ ${#failed[@]} -gt 0 ]; then
      names=$(printf ', %s' "${failed[@]}")
      echo "setup.sh test: failed: ${names:2}" >&2
      exit 1
    fi
    ;;
  -h|--help)
    usage
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac
