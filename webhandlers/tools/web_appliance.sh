# Sourced by the demo and the benchmark: an emulated appliance root where lighttpd serves the
# handler programs as CGI programs on a loopback port, with an administrator session for curl.
# Needs: $bin (the build's bin directory), $work (a scratch directory).

web_root=$work/web-appliance
web_port=$(( 20000 + RANDOM % 20000 ))
web_token=d3m0d3m0d3m0d3m0d3m0d3m0d3m0d3m0d3m0
web_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
web_sim_args=()
web_mounts=""
web_volumes=0

web_prepare() {
    mkdir -p "$web_root/var/www/cgi-bin" "$web_root/etc/lighttpd" "$web_root/tmp/web" \
        "$web_root/var/run/tarncgi/session" "$web_root/usr/tarn/etc/rc.d"
    cp "$bin/smbadvhandler" "$bin/usbmodemhandler" "$bin/metadatahandler" \
        "$web_root/var/www/cgi-bin/"
    cp "$web_dir/www/"*.html "$web_root/var/www/"
    printf '#!/bin/sh\necho ok\n' >"$web_root/var/www/cgi-bin/trivial"
    chmod 755 "$web_root/var/www/cgi-bin/trivial"
    printf 'user=admin\nadmin=yes\nexpires=4102444800\n' \
        >"$web_root/var/run/tarncgi/session/$web_token"
    chmod 600 "$web_root/var/run/tarncgi/session/$web_token"
    printf '#!/bin/sh\necho "$1" >>/tmp/samba.restarts\n' >"$web_root/usr/tarn/etc/rc.d/S80samba.sh"
    chmod 755 "$web_root/usr/tarn/etc/rc.d/S80samba.sh"
    cat >"$web_root/etc/lighttpd/tarn.conf" <<CONF
server.document-root = "/var/www"
server.bind = "127.0.0.1"
server.port = $web_port
server.modules = ( "mod_cgi", "mod_setenv" )
setenv.add-environment = ( "ASAN_OPTIONS" => "verify_asan_link_order=0" )
server.errorlog = "/tmp/lighttpd.error.log"
server.upload-dirs = ( "/tmp" )
mimetype.assign = ( ".html" => "text/html" )
\$HTTP["url"] =~ "^/cgi-bin/" { cgi.assign = ( "" => "" ) }
CONF
    cat >"$web_root/tmp/web/serve.sh" <<SERVE
#!/bin/sh
[ -f /tmp/web/prestart.sh ] && { . /tmp/web/prestart.sh || exit 89; }
/usr/sbin/lighttpd -f /etc/lighttpd/tarn.conf || exit 90
i=0
while ! /usr/bin/curl -s -f -o /dev/null http://127.0.0.1:$web_port/smbadv.html; do
    i=\$((i + 1)); [ \$i -gt 200 ] && exit 91; usleep 20000
done
exec "\$@"
SERVE
    chmod 755 "$web_root/tmp/web/serve.sh"
}

# A data volume of its own: an ext2 image of SIZE MiB on a loop device, mounted at PATH before the
# web server starts.
web_add_loop_volume() {
    local path=$1 size=$2
    web_volumes=$((web_volumes + 1))
    local image=$work/volume$web_volumes.img
    /sbin/mke2fs -q -t ext2 -F -b 1024 "$image" "${size}M" >/dev/null
    mkdir -p "$web_root$path"
    web_sim_args+=(--image "/dev/vol$web_volumes:$image")
    web_mounts+="/bin/mount -t ext2 /dev/vol$web_volumes $path || return 1"$'\n'
}

# The metadata store on two loop volumes: share1 on /volume1 holds the running database with one
# table, share2 on /volume2 is empty. Needs PostgreSQL on the build machine.
web_with_database() {
    web_add_loop_volume /volume1 256
    web_add_loop_volume /volume2 256
    web_sim_args+=(--bind /usr/share/postgresql:/usr/share/postgresql:ro)
    printf 'root:x:0:0:root:/root:/bin/sh\npostgres:x:70:70:database:/var/run/postgresql:/bin/sh\n' \
        >"$web_root/etc/passwd"
    printf 'root:x:0:\npostgres:x:70:\n' >"$web_root/etc/group"
    mkdir -p "$web_root/usr/bin"
    install -m 755 "$web_dir/tools/pgsql_rc.sh" "$web_root/usr/tarn/etc/rc.d/S30pgsql.sh"
    install -m 755 "$web_dir/tools/sql.sh" "$web_root/usr/bin/sql"
    printf '[share1]\n\tpath=/volume1\n[share2]\n\tpath=/volume2\n' >"$web_root/usr/tarn/etc/smb.conf"
    printf '/volume1="uuid-one"\n/volume2="uuid-two"\n' >"$web_root/usr/tarn/etc/volume_uuid.map"
    printf 'runpgsql="yes"\n' >"$web_root/etc/tarninfo.conf"
    printf 'pgsql_volume="/volume1"\npgsql_data="/volume1/@sharebin/@database/pgsql"\n' \
        >"$web_root/usr/tarn/etc/service.conf"
    web_prestart='mkdir -p /volume1/@sharebin/@database/pgsql &&
/usr/tarn/etc/rc.d/S30pgsql.sh start &&
/usr/bin/sql "create table notes (text text); insert into notes values ('"'written before the move'"')" >/dev/null || return 1
'
}

# Screenshots of the pages with headless Chromium on the host (the appliance shares the host's
# network). The browser has no login of its own: for its requests alone (told apart by its user
# agent) the server supplies the administrator session cookie. While web_run runs a script that
# calls web_hold_for_screenshots, web_take_screenshots DIR PAGE... takes them.
web_browser_session() {
    cat >>"$web_root/etc/lighttpd/tarn.conf" <<CONF
\$HTTP["useragent"] =~ "HeadlessChrome" {
    setenv.set-request-header = ( "Cookie" => "tarn_sid=$web_token" )
}
CONF
    rm -f "$web_root/tmp/web/screenshots-due" "$web_root/tmp/web/screenshots-done"
}

# In the appliance script: lets the host take its screenshots, then goes on.
web_hold_for_screenshots='touch /tmp/web/screenshots-due
while [ ! -f /tmp/web/screenshots-done ]; do usleep 100000; done'

web_take_screenshots() {
    local dir=$1 page waited=0
    shift
    while [ ! -f "$web_root/tmp/web/screenshots-due" ]; do
        sleep 0.2
        waited=$((waited + 1))
        [ $waited -lt 1500 ] || return 0 # the appliance script ended early
    done
    mkdir -p "$dir"
    for page in "$@"; do
        timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage \
            --hide-scrollbars --window-size=900,900 --virtual-time-budget=5000 \
            --screenshot="$dir/${page%.html}.png" "http://127.0.0.1:$web_port/$page" \
            >/dev/null 2>&1 || echo "no screenshot of $page"
    done
    touch "$web_root/tmp/web/screenshots-done"
}

# Runs a shell script (read from standard input) in the appliance with the server up.
web_run() {
    cat >"$web_root/tmp/web/script.sh"
    printf '%s%s' "$web_mounts" "${web_prestart:-}" >"$web_root/tmp/web/prestart.sh"
    "$bin/tarnsim" --root "$web_root" --syslog "$work/web-syslog" \
        --bind "$(cd "$bin/../lib" && pwd):$(cd "$bin/../lib" && pwd):ro" \
        --bind /usr/sbin/lighttpd:/usr/sbin/lighttpd:ro --bind /usr/bin/curl:/usr/bin/curl:ro \
        "${web_sim_args[@]}" -- /tmp/web/serve.sh /bin/sh /tmp/web/script.sh
}
