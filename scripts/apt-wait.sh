# scripts/apt-wait.sh, sourced by the install scripts: apt_get runs apt-get
# and waits, a bounded time, for the package manager's lock held by another
# apt-get or dpkg (a second install started beside the first, the system's
# own updates) instead of failing on it. RAILSHOT_APT_LOCK_WAIT sets the
# bound in seconds (default 900). Set `as_root` (the sudo prefix, or
# nothing) before calling it.

apt_get() {
    local wait=${RAILSHOT_APT_LOCK_WAIT:-900}
    local deadline=$((SECONDS + wait))
    local log status
    log=$(mktemp)
    while :; do
        status=0
        # DPkg::Lock::Timeout makes apt itself wait for the dpkg lock; the
        # loop covers the locks it does not wait for (the package lists').
        "${as_root[@]}" apt-get -o "DPkg::Lock::Timeout=$wait" "$@" 2>"$log" || status=$?
        cat "$log" >&2
        if ((status == 0)); then
            rm -f "$log"
            return 0
        fi
        if ! grep -qiE 'could not get lock|unable to acquire the dpkg frontend lock|unable to lock' "$log" ||
            ((SECONDS >= deadline)); then
            rm -f "$log"
            return "$status"
        fi
        echo "apt-get: the package manager is busy (another install holds its lock); waiting" >&2
        sleep 5
    done
}
