# Sourced by the demo and the benchmark: an emulated appliance root where lighttpd serves the
# handler programs as CGI programs on a loopback port, with an administrator session for curl.
# Needs: $bin (the build's bin directory), $work (a scratch directory).

web_root=$work/web-appliance
web_port=$(( 20000 + RANDOM % 20000 ))
web_token=d3m0d3m0d3m0d3m0d3m0d3m0d3m0d3m0d3m0
web_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

web_prepare() {
    mkdir -p "$web_root/var/www/cgi-bin" "$web_root/etc/lighttpd" "$web_root/tmp/web" \
        "$web_root/var/run/tarncgi/session" "$web_root/usr/tarn/etc/rc.d"
    cp "$bin/smbadvhandler" "$bin/usbmodemhandler" "$web_root/var/www/cgi-bin/"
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
/usr/sbin/lighttpd -f /etc/lighttpd/tarn.conf || exit 90
i=0
while ! /usr/bin/curl -s -f -o /dev/null http://127.0.0.1:$web_port/smbadv.html; do
    i=\$((i + 1)); [ \$i -gt 200 ] && exit 91; usleep 20000
done
exec "\$@"
SERVE
    chmod 755 "$web_root/tmp/web/serve.sh"
}

# Runs a shell script (read from standard input) in the appliance with the server up.
web_run() {
    cat >"$web_root/tmp/web/script.sh"
    "$bin/tarnsim" --root "$web_root" --syslog "$work/web-syslog" \
        --bind "$(cd "$bin/../lib" && pwd):$(cd "$bin/../lib" && pwd):ro" \
        --bind /usr/sbin/lighttpd:/usr/sbin/lighttpd:ro --bind /usr/bin/curl:/usr/bin/curl:ro \
        -- /tmp/web/serve.sh /bin/sh /tmp/web/script.sh
}
