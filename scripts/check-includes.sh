#!/usr/bin/env bash
# The layering rules, checked on the include lines of the sources:
#   platform/ never includes app/ or sdk/ headers; sdk/ never includes app/ headers;
#   app/ and sdk/ include no POSIX or X11 system headers (those belong in platform/);
#   the sign-in windows (app/account) and the main window (app/main) never include each
#   other: they move between each other through the program's navigator;
#   no circle of includes between the folders of app/ (scripts/app_folder_graph.py);
#   the text layout's internals (pango_text.h, text_layout_impl.h) stay in platform/ui/render.
# Tests may drive processes and files directly and open windows of several folders; they are
# left out of the POSIX and the account/main rules.
# Prints every violation and exits 1 when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Headers of the other layers, as they are included across the tree.
app_headers='"(core|ui_ext|pad|account|main|devices|shop|settings)/|"(quit_signals|skin_archive|startup_forms|custom_controls|relogin_prompt|navigator)\.h"'
sdk_headers='[<"](skysdk|fetchline|wirelane|gatepost|corelink|handset)/'
# POSIX and X11 headers: anything under sys/, arpa/, netinet/, X11/ and the POSIX-only ones.
system_headers='<(sys|arpa|netinet|net|X11)/|<(unistd|fcntl|signal|poll|spawn|pthread|dirent|dlfcn|termios|netdb|pwd|grp|syslog|semaphore|sched|aio|mqueue|glob|wordexp|libgen|utime|ifaddrs)\.h>'

sources() { find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.in' \) 2>/dev/null; }

status=0
# Reports the include lines matching the pattern in the files given after it.
report_files() {
  local rule=$1 pattern=$2; shift 2
  [ $# -gt 0 ] || return 0
  local hits
  hits=$(grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*($pattern)" "$@" || true)
  if [ -n "$hits" ]; then
    echo "check-includes: $rule" >&2
    echo "$hits" | sed 's/^/  /' >&2
    status=1
  fi
}
# The same over every source under the folders given after the pattern.
report() {
  local rule=$1 pattern=$2; shift 2
  local files
  mapfile -t files < <(sources "$@" | sort)
  report_files "$rule" "$pattern" "${files[@]}"
}
# The same outside the folders' tests.
report_sources() {
  local rule=$1 pattern=$2; shift 2
  local files
  mapfile -t files < <(sources "$@" | grep -v '/tests/' | sort)
  report_files "$rule" "$pattern" "${files[@]}"
}

report "platform/ must not include app/ or sdk/ headers" "$app_headers|$sdk_headers" platform
report "sdk/ must not include app/ headers" "$app_headers" sdk
mapfile -t layer_sources < <(sources app sdk | grep -v '/tests/' | grep -v '/fuzz/')
report_files "app/ and sdk/ must not include POSIX or X11 headers (put the call behind platform/os)" \
  "$system_headers" "${layer_sources[@]}"

# The sign-in and account windows and the main window, outside their tests.
report_sources "app/account must not include app/main (go through ui_ext/window_navigator.h)" '"main/' app/account
report_sources "app/main must not include app/account (go through ui_ext/window_navigator.h)" '"account/' app/main

# The painter and the text layout share these; everyone else goes through text_layout.h.
mapfile -t outside_render < <(sources app sdk platform tools tests bench | grep -v '^platform/ui/render/')
report_files "pango_text.h and text_layout_impl.h are private to platform/ui/render (use ui/render/text_layout.h)" \
  '"ui/render/(pango_text|text_layout_impl)\.h"' "${outside_render[@]}"

if ! python3 scripts/app_folder_graph.py .; then
  echo "check-includes: folders of app/ must not include each other in a circle" >&2
  status=1
fi

[ "$status" -eq 0 ] && echo "check-includes: layering rules hold"
exit "$status"
