# Sourced by the scripts that install or build: `quietly CMD...` runs CMD with its output held back, and shows all
# of it, on standard error, only if CMD fails, so that a run prints what it does and, on failure, why.
quietly() {
  local log status=0
  log="$(mktemp)"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "failed with status $status: $*" >&2
  fi
  rm -f "$log"
  return "$status"
}
