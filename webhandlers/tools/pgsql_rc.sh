#!/bin/sh
# The appliance's start script of the database service (/usr/tarn/etc/rc.d/S30pgsql.sh) for the
# emulated appliance: runs the build machine's PostgreSQL on the data directory that the service
# setting names, creating the database there on first start, and records what it did.
data=$(sed -n 's/^pgsql_data="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /usr/tarn/etc/service.conf)
bin=/usr/lib/postgresql/$(ls /usr/lib/postgresql | tail -n 1)/bin
as_postgres() { su postgres -s /bin/sh -c "$1" >/dev/null 2>&1; }
[ -n "$data" ] || exit 1
case "$1" in
start)
    mkdir -p /var/run/postgresql && chown postgres:postgres /var/run/postgresql || exit 1
    if [ ! -f "$data/PG_VERSION" ]; then
        chown postgres:postgres "$data" && chmod 700 "$data" || exit 1
        as_postgres "$bin/initdb -D '$data' -A trust -U postgres" || exit 1
    fi
    as_postgres "$bin/pg_ctl -D '$data' -l /var/run/postgresql/log \
        -o '-k /var/run/postgresql -c listen_addresses=' -w start" || exit 1
    echo "start $data" >>/tmp/pgsql.actions ;;
stop)
    as_postgres "$bin/pg_ctl -D '$data' -m fast -w stop" || exit 1
    echo stop >>/tmp/pgsql.actions ;;
*) exit 1 ;;
esac
