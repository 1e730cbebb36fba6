#!/bin/sh
# sql QUERY: runs one query on the appliance's database as its owner and prints the rows bare.
exec "/usr/lib/postgresql/$(ls /usr/lib/postgresql | tail -n 1)/bin/psql" -h /var/run/postgresql \
    -U postgres -At -c "$1"
