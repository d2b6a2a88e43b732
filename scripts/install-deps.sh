#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  # toolchain and test tools
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev clang clang-format
  # application and SDK libraries
  libjsoncpp-dev libcurl4-openssl-dev libuv1-dev libssl-dev libsqlcipher-dev
  libtinyxml2-dev libflatbuffers-dev flatbuffers-compiler libyuv-dev
  libqrencode-dev zlib1g-dev libminizip-dev libjpeg-dev libgif-dev
  # under the platform layers
  libboost-dev libcairo2-dev libpango1.0-dev fonts-wqy-microhei libsdl2-dev
  # the skin's tool icons, drawn at build time (tools/skinpictures)
  fonts-material-design-icons-iconfont
  libx11-dev libxfixes-dev libxtst-dev xdg-utils zenity
  libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev libavformat-dev aapt
  # tests and the local service stand-in
  libcpp-httplib-dev python3-websockets xvfb xdotool x11-apps android-framework-res
  # the window manager the real-window tests run under, as a user's desktop has one
  openbox x11-utils python3-xlib
  openssl ca-certificates curl locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The desktop's file chooser speaks the program's language when the machine has its locale.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
  echo "Generating the zh_CN.UTF-8 locale"
  "${sudo_cmd[@]}" sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN\.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
