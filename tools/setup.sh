#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds.
# Sourced by ./play, ./test and ./bench; BUILD_TYPE and BUILD_DIR may be set by the caller.
set -euo pipefail

TAVRIN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libbullet-dev librecast-dev
  libsqlite3-dev nlohmann-json3-dev rapidjson-dev zlib1g-dev libcpp-httplib-dev libssl-dev
  libspdlog-dev libstb-dev libcli11-dev libimgui-dev fonts-wqy-microhei
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
# Only ./fuzz installs these: clang and its libFuzzer and sanitizer runtimes.
TAVRIN_FUZZ_PACKAGES=(clang libclang-rt-dev)

tavrin_install_missing() {
  local missing=()
  for p in "${TAVRIN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "error: packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
      return 1
    fi
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

tavrin_build() {
  local type="${BUILD_TYPE:-Release}"
  local dir="${BUILD_DIR:-build/${type,,}}"
  local gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE="$type" ${TAVRIN_CMAKE_ARGS:-}
  fi
  cmake --build "$dir" --parallel "$(nproc)"
  TAVRIN_BUILD_DIR="$dir"
}
