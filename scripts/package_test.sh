#!/usr/bin/env bash
# Builds the Debian package from build/ and installs it into a clean Debian 12
# root (debootstrap, minbase), where the command line, the Python module and
# the installed files are checked. Needs root and Debian's package mirror; a
# few minutes. The root's base system is kept in build/package-test/ as a
# tarball, so later runs skip most of the download.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "package test: needs root (debootstrap, chroot)" >&2
  exit 1
fi
# The commands this test needs, each named with its package when missing
# (scripts/setup.sh installs them all): CPack's DEB generator calls file and
# dpkg-shlibdeps, the clean root needs debootstrap (with wget), chroot and
# mount.
missing=()
for need in cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file debootstrap:debootstrap wget:wget \
  chroot:coreutils mount:mount; do
  command -v "${need%%:*}" >/dev/null 2>&1 || missing+=("${need%%:*} (package ${need#*:})")
done
if [ ${#missing[@]} -gt 0 ]; then
  printf 'package test: missing: %s\n' "${missing[@]}" >&2
  echo "package test: scripts/setup.sh installs them" >&2
  exit 1
fi

if ! (cd build && cpack -G DEB >cpack.log 2>&1); then
  cat build/cpack.log >&2
  echo "package test: CPack could not make the Debian package (its log is above)" >&2
  exit 1
fi
package=$(ls -t build/veltrano_*_amd64.deb | head -n 1)
echo "package test: $package"
dpkg-deb -I "$package" | sed -n 's/^ Depends: /package test: depends on /p'

cache=build/package-test
mkdir -p "$cache"
root=$(mktemp -d /tmp/veltrano-root-XXXXXX)
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

mirror=http://deb.debian.org/debian
# The mirror is a network away: a step that downloads gets three tries.
retry() {
  local attempt
  for attempt in 1 2 3; do
    "$@" && return 0
    echo "package test: attempt $attempt of \"$1\" failed" >&2
    sleep $((attempt * 10))
  done
  return 1
}
tarball=$PWD/$cache/bookworm-minbase.tgz
if [ ! -s "$tarball" ]; then
  make_tarball() {
    rm -rf "$root/tarball-work"
    debootstrap --variant=minbase --make-tarball="$tarball" bookworm "$root/tarball-work" "$mirror" \
      >"$cache/debootstrap.log" 2>&1
  }
  retry make_tarball
  rm -rf "$root/tarball-work"
fi
debootstrap --variant=minbase --unpack-tarball="$tarball" bookworm "$root" "$mirror" >>"$cache/debootstrap.log" 2>&1

cp "$package" "$root/tmp/veltrano.deb"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
chroot "$root" /bin/bash -euo pipefail -c '
  export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
  for attempt in 1 2 3; do
    apt-get update -qq && apt-get install -y -qq --no-install-recommends /tmp/veltrano.deb >/tmp/install.log 2>&1 && break
    [ "$attempt" -eq 3 ] && { cat /tmp/install.log; exit 1; }
    sleep $((attempt * 10))
  done
  cd /tmp
  veltrano-cli --version
  veltrano-cli --no-report | grep -q "Coating Thickness (cm)           = 0.04596"
  python3 -c "import veltrano; print(\"python:\", veltrano.__version__, veltrano.solve(method=\"precise\").coating_thickness)"
  test -f /usr/share/applications/veltrano.desktop
  test -f /usr/share/icons/hicolor/scalable/apps/veltrano.svg
  test -f /usr/share/man/man1/veltrano-cli.1
  test -x /usr/bin/veltrano
  echo "package test: installed files:"
  dpkg -L veltrano | sed "s/^/  /"
'
echo "package test: passed"
