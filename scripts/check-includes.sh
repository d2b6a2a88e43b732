#!/usr/bin/env bash
# The layering rules, checked on the include lines of the sources:
#   platform/ never includes app/ or sdk/ headers; sdk/ never includes app/ headers;
#   app/ and sdk/ include no POSIX or X11 system headers (those belong in platform/).
# Tests may drive processes and files directly and are left out of the last rule.
# Prints every violation and exits 1 when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Headers of the other layers, as they are included across the tree.
app_headers='"(core|ui_ext|pad|account|main|devices|shop|settings)/|"(quit_signals|skin_archive|startup_forms|custom_controls|relogin_prompt)\.h"'
sdk_headers='[<"](skysdk|fetchline|wirelane|gatepost|corelink|handset)/'
# POSIX and X11 headers: anything under sys/, arpa/, netinet/, X11/ and the POSIX-only ones.
system_headers='<(sys|arpa|netinet|net|X11)/|<(unistd|fcntl|signal|poll|spawn|pthread|dirent|dlfcn|termios|netdb|pwd|grp|syslog|semaphore|sched|aio|mqueue|glob|wordexp|libgen|utime|ifaddrs)\.h>'

sources() { find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.in' \) 2>/dev/null; }

status=0
report() {
  local rule=$1 pattern=$2; shift 2
  local hits
  hits=$(sources "$@" | sort | xargs -r grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*($pattern)" || true)
  if [ -n "$hits" ]; then
    echo "check-includes: $rule" >&2
    echo "$hits" | sed 's/^/  /' >&2
    status=1
  fi
}

report "platform/ must not include app/ or sdk/ headers" "$app_headers|$sdk_headers" platform
report "sdk/ must not include app/ headers" "$app_headers" sdk
mapfile -t layer_sources < <(sources app sdk | grep -v '/tests/' | grep -v '/fuzz/')
if [ ${#layer_sources[@]} -gt 0 ]; then
  hits=$(grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*($system_headers)" "${layer_sources[@]}" || true)
  if [ -n "$hits" ]; then
    echo "check-includes: app/ and sdk/ must not include POSIX or X11 headers (put the call behind platform/os)" >&2
    echo "$hits" | sed 's/^/  /' >&2
    status=1
  fi
fi
[ "$status" -eq 0 ] && echo "check-includes: layering rules hold"
exit "$status"
