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

# Installs the packages that are not installed yet (arch-qualified names work).
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "ci: installing ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Lets dpkg install i386 packages next to the machine's own.
add_i386_architecture() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
    apt_get update -qq
  fi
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
