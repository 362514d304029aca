# Sourced by scripts/build and scripts/test: installs missing Debian packages.
BUILD_PKGS="cmake ninja-build g++ g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nlohmann-json3-dev"
TEST_PKGS="libgtest-dev libgmock-dev googletest libbenchmark-dev clang-16 libclang-rt-16-dev
  locales wine wine64 xvfb xauth fonts-liberation imagemagick x11-utils xcompmgr chromium"

# Node.js and npm may come from elsewhere than Debian (the machine image has its own); only a
# machine with neither gets Debian's.
bh_node() {
  command -v node >/dev/null && command -v npm >/dev/null && return 0
  bh_install nodejs npm
}

bh_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
