#!/bin/sh
# Installs the Debian packages the build and the tests need (when run as root), or names the
# missing ones exactly.
set -eu
packages="cmake ninja-build g++ clang pkg-config libncurses-dev libgtest-dev libgmock-dev
libbenchmark-dev libvterm-dev libldap-dev libcrypt-dev slapd ldap-utils tmux dialog whiptail busybox
libfaketime dpkg-dev mandoc man-db lintian screen mosh locales libpam0g-dev libpam-wrapper
openssh-server chromium libxml2-utils less vim nano git procps"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    # The system's own slapd is never configured or started: tests run their own.
    echo "slapd slapd/no_configuration boolean true" | debconf-set-selections 2>/dev/null || true
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    # Nothing the packages bring may start meanwhile (openssh-server's sshd above all: the
    # tests run one of their own); where the machine has no rule of its own for that, one
    # for the install alone.
    guard=""
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        guard=/usr/sbin/policy-rc.d
        printf '#!/bin/sh\nexit 101\n' >"$guard"
        chmod 755 "$guard"
        trap 'rm -f "$guard"' EXIT
    fi
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
else
    echo "Missing Debian packages:$missing" >&2
    echo "Install them with: sudo apt-get install$missing" >&2
    exit 1
fi
