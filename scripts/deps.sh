#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the program.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build ccache pkg-config clang lld libclang-rt-14-dev python3-clang-14 libclang-14-dev \
  qt6-base-dev qt6-base-dev-tools libqt6serialport6-dev libqt6opengl6-dev \
  libqt6charts6-dev qt6-multimedia-dev qt6-qpa-plugins \
  libqcustomplot-dev libvterm-dev libsdl2-dev qtkeychain-qt6-dev libjpeg-dev zlib1g-dev libzip-dev libcurl4-openssl-dev libattr1-dev \
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libxcb1-dev libxcb-xkb-dev libxcb-xtest0-dev libxcb-damage0-dev \
  xvfb xauth openbox binutils curl lftp python3 libjpeg-turbo-progs libxml2-utils gpsbabel \
  >/dev/null
