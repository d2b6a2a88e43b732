# Sourced by the build-and-test scripts: skylet_jobs prints how many compiles and test
# programs to run at once, SKYLET_JOBS when set, else the cores, but no more than the memory
# available holds at about 1.5 GB each (a machine shared with other builds has less than its
# cores would take: a sanitizer compile of the stand-in's routes alone takes about 3 GB).
skylet_jobs() {
  if [ -n "${SKYLET_JOBS:-}" ]; then
    echo "$SKYLET_JOBS"
    return
  fi
  local cores available_kib by_memory
  cores=$(nproc)
  available_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
  by_memory=$(( ${available_kib:-0} / (1536 * 1024) ))
  [ "$by_memory" -ge 1 ] || by_memory=1
  [ -n "$available_kib" ] || by_memory=$cores
  echo $(( cores < by_memory ? cores : by_memory ))
}
