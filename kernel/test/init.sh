#!/bin/sh
# /init of the kernel test image: loads the thermal module and its companion
# services module in the test kernel, drives it through its proc file and
# prints one PASS or FAIL line per check, then a summary, and powers off.
# "tarn_mode=bench" on the kernel command line measures the idle share instead.
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t debugfs debugfs /sys/kernel/debug 2>/dev/null

PROC=/proc/tarn_thermal
PARAMS=/sys/module/tarn_appliance_services/parameters
MODULES=/modules
SENSOR_OFFSET=13
passed=0
failed=0

ok() { echo "PASS: $1"; passed=$((passed + 1)); }
bad() { echo "FAIL: $1"; failed=$((failed + 1)); }
# check NAME COMMAND...: one result line for the outcome of COMMAND.
check() {
    name=$1
    shift
    if "$@"; then ok "$name"; else bad "$name"; fi
}
same() {
    [ "$1" = "$2" ] && return 0
    echo "  got:      '$1'"
    echo "  expected: '$2'"
    return 1
}

# CPU temperature as the thermal module computes it from the sensor.
set_temp() { echo $(($1 + SENSOR_OFFSET)) > $PARAMS/sensor; }
# Waits until the control thread has taken a sample after this call.
wait_sample() {
    before=$(cat $PARAMS/sensor_reads)
    tries=0
    while [ "$(cat $PARAMS/sensor_reads)" -le "$before" ]; do
        tries=$((tries + 1))
        [ $tries -gt 100 ] && return 1
        sleep 0.1
    done
    # Let the thread finish the sample it is in.
    sleep 0.2
}
stage_now() { sed -n 's/.*Current stage\[\([0-9]\)\].*/\1/p' $PROC; }
stage_line() { grep "^.* Stage\[$1\]:" $PROC | sed 's/^.* Stage/Stage/'; }
trend_now() { sed -n 's/.*CPU temp trend: \([01]*\) .*/\1/p' $PROC; }
# Microseconds of the "Idle time" or "Total time" line of a report in $1.
micros() {
    echo "$1" | sed -n "s/.*$2 *\[ *\([0-9]*\)\.\([0-9]*\)\].*/\1\2/p" | sed 's/^0*//; s/^$/0/'
}
thread_pids() {
    for comm in /proc/[0-9]*/comm; do
        case "$(cat "$comm" 2>/dev/null)" in
        thermal | thermal_ctrl) pid=${comm#/proc/}; echo "${pid%/comm}" ;;
        esac
    done
}
# Real-time priority and policy of the idle thread.
idle_thread_policy() {
    for pid in $(thread_pids); do
        [ "$(cat /proc/$pid/comm)" = thermal ] && cut -d' ' -f40,41 /proc/$pid/stat
    done
}
load_services() { insmod $MODULES/tarn_appliance_services.ko; }
load_thermal() { insmod $MODULES/tarn_thermal.ko; }

expected_report() {
    printf 'Usage:\n\t enable,[s1:start_tmp,stop_tmp,idle_time s2:start_tmp,stop_tmp,idle_time]: start thermal task...\n'
    printf '\t disable: stop thermal task\n'
    printf '\t Argaments within [] is optional\n'
    printf '\t Default cmd = enable,s1:87,84,50 s2:89,87,10 \n'
    printf '\t Example: echo enable > /proc/tarn_thermal\n'
    printf '\t Example: echo enable,s1:80,75,50 s2:85,82,10 > /proc/tarn_thermal\n'
    printf 'Status:\n\t Mode: [Enable]\n'
    printf '\t Current stage[0]: start temp:  0, stop temp:  0, idle time: 1000 ms\n'
    printf '\t Stage[1]: start temp: 87, stop temp: 84, idle time: 50 ms\n'
    printf '\t Stage[2]: start temp: 89, stop temp: 87, idle time: 10 ms\n'
    printf '\t CPU temp trend: TREND [1: cpu temp was rising compared to last sample]\n'
    printf '\t Idle time  [SECONDS] \n'
    printf '\t Total time [SECONDS] \n'
    printf '\t Idle percentage: PERCENT %%\n'
    printf '\t Current CPU temp = 86\n'
}
# The report with its changing numbers replaced by the words above.
normalised_report() {
    cat $PROC | sed -E 's/trend: [01]{32} \[/trend: TREND [/; s/\[ *[0-9]+\.[0-9]{6}\] $/[SECONDS] /; s/percentage: +[0-9]+ %/percentage: PERCENT %/'
}

test_report() {
    expected_report > /tmp/expected
    normalised_report > /tmp/got
    if cmp -s /tmp/expected /tmp/got; then
        ok "report text at offset 0"
    else
        bad "report text at offset 0"
        diff /tmp/expected /tmp/got
    fi
    check "nothing at a later offset" same "$(proc_probe read $PROC 4096 1 | wc -c)" 0
    check "nothing past the report" same "$(proc_probe read $PROC 4096 100000 | wc -c)" 0
    check "read with a 7-byte buffer" same "$(proc_probe read $PROC 7 0)" "Usage:"
    check "read with a 1-byte buffer" same "$(proc_probe read $PROC 1 0)" "U"
}

test_enable_arguments() {
    echo "enable,s1:80,75,50 s2:85,82,10" > $PROC
    check "enable s1 s2: stage 1" same "$(stage_line 1)" "Stage[1]: start temp: 80, stop temp: 75, idle time: 50 ms"
    check "enable s1 s2: stage 2" same "$(stage_line 2)" "Stage[2]: start temp: 85, stop temp: 82, idle time: 10 ms"
    echo "enable,s1:80,75,2" > $PROC
    check "enable s1 only: pause raised to 5" same "$(stage_line 1)" "Stage[1]: start temp: 80, stop temp: 75, idle time:  5 ms"
    check "enable s1 only: stage 2 default" same "$(stage_line 2)" "Stage[2]: start temp: 89, stop temp: 87, idle time: 10 ms"
    echo enable > $PROC
    check "enable alone restores stage 1" same "$(stage_line 1)" "Stage[1]: start temp: 87, stop temp: 84, idle time: 50 ms"
}

# step TEMP STAGE: the next sample at TEMP leaves the module in STAGE.
step() {
    set_temp "$1"
    if ! wait_sample; then
        bad "trace $1: no sample taken"
        return
    fi
    check "trace $1 gives stage $2" same "$(stage_now)" "$2"
}

test_trace() {
    echo enable > $PROC
    step 86 0
    step 88 1
    check "trend marks the rise" same "$(trend_now | cut -c2)" 1
    step 88 1
    check "trend marks no rise" same "$(trend_now | cut -c2-3)" 01
    step 90 2

    first=$(cat $PROC)
    sleep 3
    second=$(cat $PROC)
    idle=$(($(micros "$second" "Idle time") - $(micros "$first" "Idle time")))
    total=$(($(micros "$second" "Total time") - $(micros "$first" "Total time")))
    share=$((idle * 100 / total))
    echo "  stage 2 idle share over ${total} us: ${share} %"
    check "idle total grows at stage 2" [ "$idle" -gt 0 ]
    check "idle share at stage 2 is plausible" [ "$share" -ge 20 -a "$share" -le 80 ]

    step 88 2
    step 87 1
}

test_disable() {
    echo disable > $PROC
    sleep 1
    check "disable drops to stage 0 within a second" same "$(stage_now)" 0
    first=$(cat $PROC)
    sleep 1
    second=$(cat $PROC)
    check "disable freezes the total time" same "$(micros "$second" "Total time")" "$(micros "$first" "Total time")"
    check "disable stops forced idle" same "$(micros "$second" "Idle time")" "$(micros "$first" "Idle time")"
    check "mode shows Disable" grep -q 'Mode: \[Disable\]' $PROC
}

test_non_root() {
    echo enable > $PROC
    check "proc file is 0644" same "$(stat -c %a $PROC)" 644
    check "write by a non-root user refused" proc_probe as-user 1000 $PROC disable
    check "mode unchanged after refused write" grep -q 'Mode: \[Enable\]' $PROC
}

# bad_write NAME TEXT LINE: writing TEXT leaves stage 1 as LINE.
bad_write() {
    printf '%s' "$2" > $PROC
    check "$1" same "$(stage_line 1)" "$3"
}

test_bad_input() {
    echo disable > $PROC
    check "write of 0 bytes" proc_probe zero $PROC
    check "write of 0 bytes has no effect" grep -q 'Mode: \[Disable\]' $PROC
    check "text ending at an unmapped page" proc_probe edge $PROC "enable,s1:81,76,40"
    check "... is read up to its last byte" same "$(stage_line 1)" "Stage[1]: start temp: 81, stop temp: 76, idle time: 40 ms"
    check "buffer in an unmapped page refused" proc_probe fault $PROC
    check "write of several pages" proc_probe big $PROC "enable,s1:82,77,30" 12388
    check "... uses its first command" same "$(stage_line 1)" "Stage[1]: start temp: 82, stop temp: 77, idle time: 30 ms"
    bad_write "numbers out of range saturate" "enable,s1:99999999999,-99999999999,99999999999" \
        "Stage[1]: start temp: 2147483647, stop temp: -2147483648, idle time: 2147483647 ms"
    bad_write "negative numbers" "enable,s1:-5,-10,-3" "Stage[1]: start temp: -5, stop temp: -10, idle time:  5 ms"
    bad_write "hex and octal numbers" "enable,s1:0x50,0113,0x32" "Stage[1]: start temp: 80, stop temp: 75, idle time: 50 ms"
    bad_write "numbers missing after the key" "enable,s1:" "Stage[1]: start temp:  0, stop temp: 84, idle time: 50 ms"
    bad_write "unknown text ignored" "reset,s1:1,2,3" "Stage[1]: start temp:  0, stop temp: 84, idle time: 50 ms"

    a1="Stage[1]: start temp: 70, stop temp: 60, idle time: 20 ms"
    a2="Stage[2]: start temp: 75, stop temp: 70, idle time:  8 ms"
    b1="Stage[1]: start temp: 71, stop temp: 61, idle time: 21 ms"
    b2="Stage[2]: start temp: 76, stop temp: 71, idle time:  9 ms"
    end=$(($(cut -d. -f1 /proc/uptime) + 3))
    for text in "enable,s1:70,60,20 s2:75,70,8" "enable,s1:71,61,21 s2:76,71,9" read tiny; do
        (
            while [ "$(cut -d. -f1 /proc/uptime)" -lt $end ]; do
                case "$text" in
                read) cat $PROC > /dev/null ;;
                tiny) proc_probe read $PROC 3 0 > /dev/null ;;
                *) echo "$text" > $PROC ;;
                esac
            done
        ) &
    done
    wait
    pair="$(stage_line 1)|$(stage_line 2)"
    case "$pair" in
    "$a1|$a2" | "$b1|$b2") ok "concurrent writers leave consistent stages" ;;
    *) bad "concurrent writers leave consistent stages: $pair" ;;
    esac
}

test_no_load() {
    set_temp 50
    echo enable > $PROC
    wait_sample
    pids=$(thread_pids)
    states=""
    for i in $(seq 40); do
        for pid in $pids; do
            states="$states$(cut -d' ' -f3 /proc/$pid/stat)"
        done
        sleep 0.05
    done
    echo "  thread states at stage 0: $(echo "$states" | fold -w 1 | sort | uniq -c | tr -s ' \n' ' ')"
    check "threads never sleep as load (state D)" same "$(echo "$states" | tr -d 'SIR')" ""
}

test_unload() {
    set_temp 90
    leftovers=0
    for i in $(seq 20); do
        # Enabled at load; the first sample at 90 moves to stage 1.
        load_thermal
        sleep "0.$((i % 4 + 1))"
        rmmod tarn_thermal
        if [ -n "$(thread_pids)" ] || grep -q '^tarn_thermal ' /proc/modules || [ -e $PROC ]; then
            leftovers=$((leftovers + 1))
        fi
    done
    check "unload while enabled leaves nothing, 20 times" same "$leftovers" 0
}

# The updater's flash access routines on the kernel's RAM flash driver, sized like the emulated
# appliance's /dev/mtd0 (256 KiB in 128 KiB blocks): every line of /mtd_expected.txt must show.
test_mtd() {
    if [ ! -x /bin/kernel_mtd_probe ]; then
        echo "mtd: probe not in this image"
        return
    fi
    check "RAM flash driver loads" sh -c "insmod $MODULES/mtd.ko && insmod $MODULES/mtdram.ko total_size=256 erase_size=128"
    kernel_mtd_probe /dev/mtd0 > /tmp/mtd.txt
    cat /tmp/mtd.txt
    while read -r line; do
        check "mtd $line" grep -qxF "mtd: $line" /tmp/mtd.txt
    done < /mtd_expected.txt
}

test_kernel_log() {
    check "no kernel warning or oops" same "$(dmesg | grep -E 'WARNING|BUG|Oops|Call Trace')" ""
    check "idle thread got its RR schedule" same "$(dmesg | grep 'failed to set RR schedule')" ""
}

run_tests() {
    load_services
    set_temp 86
    check "thermal module loads" load_thermal
    check "idle thread runs round-robin at priority 99" same "$(idle_thread_policy)" "99 2"
    test_report
    test_enable_arguments
    test_trace
    test_disable
    test_non_root
    test_bad_input
    test_no_load
    rmmod tarn_thermal
    test_unload
    check "services module unloads" rmmod tarn_appliance_services
    test_mtd
    test_kernel_log
    echo "thermal: $passed passed, $failed failed"
}

run_bench() {
    hz=$(sed -n 's/.*tarn_hz=\([0-9]*\).*/\1/p' /proc/cmdline)
    load_services
    period_us=$(cat $PARAMS/idle_period_us)
    set_temp 80
    load_thermal
    wait_sample
    for t in 86 88 90; do
        set_temp $t
        wait_sample
    done
    if [ "$(stage_now)" != 2 ]; then
        echo "bench: stage 2 not reached"
        return
    fi
    first=$(cat $PROC)
    sleep 10
    second=$(cat $PROC)
    idle=$(($(micros "$second" "Idle time") - $(micros "$first" "Idle time")))
    total=$(($(micros "$second" "Total time") - $(micros "$first" "Total time")))
    # The 10 ms pause is slept in whole jiffies, rounded up.
    pause_us=$(((10 * hz + 999) / 1000 * 1000000 / hz))
    echo "bench: idle share at stage 2 over $((total / 1000)) ms: $((idle * 100 / total)) %" \
        "(expected $((period_us * 100 / (period_us + pause_us))) %: ${period_us} us idle, ${pause_us} us pause)"
    grep 'Idle percentage' $PROC | sed 's/^[[:space:]]*/bench: report: /'
}

case "$(cat /proc/cmdline)" in
*tarn_mode=bench*) run_bench ;;
*) run_tests ;;
esac
poweroff -f
