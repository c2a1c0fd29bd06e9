# Helpers shared by the cross-build CI jobs (sourced, not run).

# Runs a command as root (directly, or through sudo when it is available).
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    echo "ci: need root for: $*" >&2; exit 1; fi
}

# apt-get that waits for another apt or dpkg run to finish instead of failing.
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"
}

# Prints every skipped test with its reason, then how many were skipped, from
# the XML reports that GTEST_OUTPUT=xml:DIR/ left in DIR.
report_skips() {
  local dir="$1" job="$2"
  local count
  count=$(cat "$dir"/*.xml | awk '
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      suite = $0; sub(/.*classname="/, "", suite); sub(/".*/, "", suite)
      skipped = ($0 ~ /result="skipped"/)
    }
    skipped && /<skipped message="/ {
      reason = $0; sub(/.*<skipped message="/, "", reason); sub(/".*/, "", reason)
      sub(/.*&#x0A;/, "", reason)
      gsub(/&apos;/, "'\''", reason); gsub(/&quot;/, "\"", reason)
      gsub(/&lt;/, "<", reason); gsub(/&gt;/, ">", reason); gsub(/&amp;/, "\\&", reason)
      print "  skipped " suite "." name ": " reason > "/dev/stderr"
      skipped = 0; n++
    }
    END { print n + 0 }')
  echo "$job: $count tests skipped"
}
