#!/usr/bin/env bash
# What a newcomer meets: a minimal Debian 12 system (debootstrap, variant
# minbase, plus git, make and ca-certificates) built from the package
# sources this machine uses, the commit cloned into it, then, as root inside
# it, the README's quick-start commands and its Usage examples exactly as the
# README writes them (taken from the README's marked blocks, so the two
# cannot drift). Fails when any of them fails, when an example leaves a file
# that git does not ignore, or when the root cannot be built or entered.
#   fresh_root_test.sh [COMMIT]     (as root; COMMIT defaults to HEAD)
# Everything is mounted in a mount namespace of its own, so nothing mounted
# outlives the run; the root itself is removed at the end.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm

fail() {
  echo "fresh root: $*" >&2
  exit 1
}
stage() { echo "fresh root: $*"; }

[ "$(id -u)" = 0 ] || fail "needs root for debootstrap, mount and chroot (running as uid $(id -u))"
unshare -m true 2>/dev/null || fail "a mount namespace of its own (unshare -m) was refused"
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}") ||
  fail "no commit ${1:-HEAD} in $repo"

# The code blocks of the commit's README that follow a marker line
# "<!-- TAG: ...": their lines without the four-space indent, block after
# block, in README order.
readme=$(git -C "$repo" show "$commit:README.md") || fail "no README.md in $commit"
readme_blocks() {
  awk -v tag="$1" '
    /^<!-- / { want = index($0, "<!-- " tag ":") == 1; inside = 0; next }
    !want { next }
    /^    / { print substr($0, 5); inside = 1; next }
    /^[ \t]*$/ { if (inside) print ""; next }
    { want = 0 }' <<< "$readme"
}
quick_start=$(readme_blocks "quick start")
usage=$(readme_blocks usage)
[ -n "$quick_start" ] || fail "README.md has no block marked <!-- quick start: ... -->"
[ -n "$usage" ] || fail "README.md has no block marked <!-- usage: ... -->"

# Debian's own entries of this machine's package sources (one-line .list and
# deb822 .sources files), as "URI SUITE COMPONENT..." lines; other vendors'
# repositories are left out.
debian_sources() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v suite="$suite" '
    function emit(   i, n, u, s, su) {
      if (types ~ /(^| )deb( |$)/ && enabled != "no") {
        n = split(uris, u, " "); split(suites, s, " ")
        for (i = 1; i <= n; i++) for (su in s)
          if (s[su] ~ ("^" suite "(-updates|-security)?$")) print u[i], s[su], comps
      }
      types = uris = suites = comps = ""; enabled = ""
    }
    FNR == 1 && types != "" { emit() }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*$/) { emit(); next }
      if ($0 ~ /^#/) next
      key = tolower($1); sub(/^[^:]*:[ \t]*/, "")
      if (key == "types:") types = $0
      else if (key == "uris:") uris = $0
      else if (key == "suites:") suites = $0
      else if (key == "components:") comps = $0
      else if (key == "enabled:") enabled = tolower($0)
      next
    }
    /^deb[ \t]/ {
      sub(/\[[^\]]*\][ \t]*/, "")
      types = "deb"; uris = $2; suites = $3; comps = ""
      for (i = 4; i <= NF; i++) comps = comps (i > 4 ? " " : "") $i
      emit()
    }
    END { emit() }' "${files[@]}"
}
sources=$(debian_sources)
mirror=$(echo "$sources" | awk -v suite="$suite" '$2 == suite { print $1; exit }')
[ -n "$mirror" ] || fail "no Debian $suite entry in /etc/apt/sources.list{,.d/*}"

if ! command -v debootstrap >/dev/null 2>&1; then
  stage "installing debootstrap"
  { apt-get update -qq >/dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null; } ||
    fail "debootstrap is missing and apt-get could not install it"
fi

work=$(mktemp -d /var/tmp/fresh-root.XXXXXX)
root=$work/root
# Mounts live only in the namespace below; by the time this runs they are
# gone, and --one-file-system guards against any that is not.
trap 'rm -rf --one-file-system "$work"' EXIT

stage "debootstrap $suite (minbase, plus git, make, ca-certificates) from $mirror"
debootstrap --variant=minbase --include=git,make,ca-certificates "$suite" "$root" "$mirror" \
  > "$work/debootstrap.log" 2>&1 || {
  tail -20 "$work/debootstrap.log" >&2
  fail "debootstrap was refused or failed (log above)"
}
echo "$sources" | awk '{ print "deb", $0 }' > "$root/etc/apt/sources.list"
cp /etc/resolv.conf /etc/hosts "$root/etc/" 2>/dev/null || true

stage "cloning $commit into /src"
git clone -q --no-checkout "$repo" "$root/src"
# A commit on no branch (a detached checkout) does not come with the clone.
git -C "$root/src" cat-file -e "$commit" 2>/dev/null ||
  git -C "$repo" push -q "$root/src" "$commit:refs/heads/fresh-root"
git -C "$root/src" checkout -q --detach "$commit"

printf 'set -euo pipefail\ncd /src\nset -v\n%s\n' "$quick_start" > "$root/quick_start.sh"
printf 'set -euo pipefail\ncd /src\nset -v\n%s\n' "$usage" > "$root/usage.sh"
# What the README's commands leave behind must be ignored by git.
cat > "$root/clean_tree.sh" <<'EOF'
left=$(git -C /src status --porcelain --untracked-files=all)
[ -z "$left" ] || { echo "files left that git does not ignore:"; echo "$left"; exit 1; }
EOF

stage "entering the root (own mount namespace: /proc, /sys, /dev/pts, /dev/shm)"
ROOT=$root unshare -m --propagation private bash -c '
  set -euo pipefail
  fail() { echo "fresh root: $*" >&2; exit 1; }
  mount -t proc proc "$ROOT/proc" || fail "mounting /proc in the root was refused"
  mount -t sysfs sysfs "$ROOT/sys" 2>/dev/null || mount --rbind /sys "$ROOT/sys" ||
    fail "mounting /sys in the root was refused"
  [ -c "$ROOT/dev/null" ] || mount --rbind /dev "$ROOT/dev" || fail "no /dev in the root"
  mkdir -p "$ROOT/dev/pts" "$ROOT/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$ROOT/dev/pts" ||
    fail "mounting /dev/pts in the root was refused"
  [ -e "$ROOT/dev/ptmx" ] || ln -s pts/ptmx "$ROOT/dev/ptmx"
  mount -t tmpfs -o mode=1777 tmpfs "$ROOT/dev/shm" || fail "mounting /dev/shm was refused"
  in_root() {
    chroot "$ROOT" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
  }
  in_root true || fail "chroot into the root was refused"
  echo "fresh root: the quick start, as root in the fresh root"
  in_root bash /quick_start.sh || fail "a quick-start command failed (output above)"
  echo "fresh root: the Usage examples, as written"
  in_root bash /usage.sh || fail "a Usage example failed (output above)"
  in_root bash /clean_tree.sh || fail "the examples left files in the work tree"
'
stage "passed: the quick start and every Usage example ran on a fresh $suite root"
