# Shared by run.sh and test.sh: installs what is missing, then configures and
# builds into build/. Sourced, not run.

DOCUVANE_PACKAGES=(
  # build tools
  g++ cmake ninja-build pkg-config git clang-format
  # Qt 6 Widgets (libgl-dev: Qt's CMake package asks for OpenGL headers)
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # the office and its C++ SDK
  libreoffice-writer libreoffice-dev
  # fonts the window and the samples use (Arial's metric twin, wide script coverage)
  fonts-liberation fonts-dejavu-core
  # tests: GoogleTest, a virtual X server and the tools that drive it
  libgtest-dev libgmock-dev googletest xvfb xauth xdotool x11-utils
  python3 python3-uno imagemagick
  # the fidelity benchmark compares pages rasterised from PDF
  poppler-utils
  # CI's checks of the package, its menu entry and its AppStream metainfo
  lintian desktop-file-utils appstream
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=()
  for pkg in "${DOCUVANE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_docuvane() {
  local build_dir=${1:-build}
  shift || true
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  fi
  cmake --build "$build_dir" -j "$(nproc)"
}
