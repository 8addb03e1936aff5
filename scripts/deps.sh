# Debian packages the project needs, sourced by run.sh and test.sh.

# To build and run the program. Noto Mono is the pages' monospace font where
# Source Code Pro (which Debian does not package) is missing, so hexadecimal
# digits line up on a fresh machine. OpenSSL decodes and checks Authenticode
# signatures. Capstone decodes x86, x64 and ARM64 instructions for the
# disassembly. Qt's own dialogs and buttons speak Chinese with Qt's
# translations; Qt's linguist tools (lupdate, lrelease and their CMake
# module) build the English interface.
QV_BUILD_PACKAGES=(
  cmake ninja-build g++ qtbase5-dev qtbase5-dev-tools fonts-wqy-microhei fonts-noto-mono
  libssl-dev qttranslations5-l10n libcapstone-dev qttools5-dev qttools5-dev-tools
)

# Additionally, for scripts/run.sh --virtual-display: xvfb-run starts the
# program on a virtual X screen, and needs xauth for its cookie.
QV_DISPLAY_PACKAGES=(
  xvfb xauth
)

# Additionally, to build and run the tests: mingw-w64 builds the PE fixtures,
# pefile is the independent oracle, wine the loader that judges edits, xvfb
# and imagemagick for looking at the window; osslsigncode and openssl sign
# fixtures and read their signatures back as the oracle (only options that
# Debian 12's osslsigncode 2.5 and the newer 2.9 share are used); mono-mcs
# compiles a small .NET assembly; lld links an ARM64 image and llvm's readobj reads its
# unwind data back; desktop-file-utils, appstream, xmllint and groff check
# what the install puts on the desktop; the package test builds the Debian
# package (dpkg-dev, file) and checks it with lintian; jq reads qvpe's JSON.
QV_TEST_PACKAGES=(
  gcc-mingw-w64-i686 gcc-mingw-w64-x86-64 python3-pefile wine wine64
  xvfb xauth imagemagick libbenchmark-dev clang libclang-rt-14-dev mono-mcs
  osslsigncode openssl lld llvm desktop-file-utils appstream libxml2-utils groff-base
  dpkg-dev file lintian jq
)

# Additionally, for scripts/package.sh: dpkg-shlibdeps (dpkg-dev) computes the
# package's dependencies from the ELF files CPack finds with file; lintian
# checks the package.
QV_PACKAGE_PACKAGES=(
  dpkg-dev file lintian
)

# Additionally, for scripts/bench.sh: Google Benchmark, objdump for PE32+
# (the baseline), wine's DLLs (libwine) as real files to open, matplotlib to
# plot the scaling series, GNU time for the peak memory of a process,
# pefile as the baseline of qvpe's JSON.
QV_BENCH_PACKAGES=(
  libbenchmark-dev binutils-mingw-w64-x86-64 libwine python3-matplotlib time python3-pefile
)

# Installs whichever of the given packages is missing, with one apt-get update.
qv_install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
