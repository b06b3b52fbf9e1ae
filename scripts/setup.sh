#!/usr/bin/env bash
# Installs the Debian packages Peltrix needs:
#   bash scripts/setup.sh run    building and running the programs (scripts/demo.sh)
#   bash scripts/setup.sh test   also what the tests, benchmarks and fuzz runs need (scripts/test.sh; the default)
# Safe to run again: packages already present are skipped quickly.
set -euo pipefail
case "${1:-}" in --help|-h) echo "usage: bash scripts/setup.sh [run|test]"; echo; sed -n '2,/^set /p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 0 ;; esac

WHAT=${1:-test}
RUN=(
  build-essential cmake ninja-build pkg-config
  libzip-dev libdeflate-dev libisal-dev libpugixml-dev libfreexl-dev zlib1g-dev
  libicu-dev
  qt6-base-dev libgl-dev fonts-liberation fonts-wqy-microhei
)
TEST=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libreoffice-calc-nogui python3-uno python3-openpyxl poppler-utils
  xvfb openbox libxcb1-dev time
  clang-16 libclang-rt-16-dev lld
)
case "$WHAT" in
  run) PACKAGES=("${RUN[@]}") ;;
  test) PACKAGES=("${RUN[@]}" "${TEST[@]}") ;;
  *) echo "usage: bash scripts/setup.sh [run|test]" >&2; exit 2 ;;
esac

# One question to dpkg for all the packages (a package it does not know is simply not listed).
declare -A installed=()
while IFS='=' read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package}=${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
