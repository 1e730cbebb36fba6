// The settings of an installed appliance that the migration finds in order: every step has
// what it needs, so a run changes only what the steps are meant to change. Shared by the
// end-to-end tests and the migration benchmark.
#ifndef UPDATER_TESTS_E2E_CONFIG_SETTINGS_H
#define UPDATER_TESTS_E2E_CONFIG_SETTINGS_H

#include <string>

#include "sim_root.h"

namespace e2e_config {

// The built updater binary is copied to this path inside the root by install_config_appliance.
inline const char *const kUpdater = "/volume1/upd@te/updater";
// The running release's own version file, and one of a release being replaced.
inline const char *const kCurrentVersion = "/etc.defaults/VERSION";
// Tests pass this path to run_config as the version file of the release being replaced, right
// after calling write_old_version with a build number.
inline const char *const kOldVersion = "/var/old/VERSION";

inline const char *const kSmbConf = "/usr/tarn/etc/smb.conf";
inline const char *const kDefaultSmbConf = "/usr/tarn/etc.defaults/smb.conf";
inline const char *const kSmbInfoConf = "/usr/tarn/etc/smbinfo.conf";
inline const char *const kSmbPasswd = "/usr/tarn/etc/private/smbpasswd";
inline const char *const kCrontab = "/etc/crontab";
inline const char *const kDpkgStatus = "/var/lib/dpkg/status";
inline const char *const kSmsConf = "/usr/tarn/etc/tarnsms.conf";

// These are the factory defaults. maxlanport is 2 here and 1 in kInfo, so a result shows which of
// the two files a step read.
inline const char *const kDefaultInfo = "unique=\"tarn_x86_test\"\n"
                                        "support_emmc_boot=\"no\"\n"
                                        "maxlanport=\"2\"\n"
                                        "supportdomain=\"no\"\n";
// These are the settings as configured. timezone="UTC" matches the zone data bound and listed at
// the end of install_config_appliance. info_with_zone in the time tests erases the timezone line
// from this exact text, so that line must stay byte for byte as it is.
inline const char *const kInfo = "configured=\"yes\"\n"
                                 "maxlanport=\"1\"\n"
                                 "sata_deep_sleep_en=\"yes\"\n"
                                 "satadeepsleeptimer=\"20\"\n"
                                 "runsnmpd=\"no\"\n"
                                 "timezone=\"UTC\"\n"
                                 "usb_disk_warning_percent=\"80\"\n"
                                 "sdcard_warning_percent=\"80\"\n"
                                 "esata_disk_warning_percent=\"80\"\n"
                                 "usb_partition_warning_percent=\"80\"\n"
                                 "sdcard_partition_warning_percent=\"80\"\n"
                                 "esata_partition_warning_percent=\"80\"\n";
// The storage warning thresholds of kInfo, for settings written by a test itself.
inline const char *const kWarningThresholds = "usb_disk_warning_percent=\"80\"\n"
                                              "sdcard_warning_percent=\"80\"\n"
                                              "esata_disk_warning_percent=\"80\"\n"
                                              "usb_partition_warning_percent=\"80\"\n"
                                              "sdcard_partition_warning_percent=\"80\"\n"
                                              "esata_partition_warning_percent=\"80\"\n";
// There is one share, music, whose path install_config_appliance creates. The same text serves as
// both the current and the default Samba settings.
inline const char *const kSmbConfText = "[global]\n"
                                        "\tworkgroup=WorkGroup\n"
                                        "\tsecurity=user\n"
                                        "\tmax protocol=SMB2\n"
                                        "[music]\n"
                                        "\tpath=/volume1/music\n";
// The first two jobs are of the kind the crontab step deletes, and the backup job is one it keeps.
inline const char *const kCrontabText = "0 1 * * * root /usr/bin/vacuumdb -a\n"
                                        "0 2 * * * root /bin/rm -f /var/log/*.html\n"
                                        "0 3 * * * root /usr/bin/backup\n";
inline const char *const kSmsConfText = "[tarnsms]\n\tserver=\"clickatell\"\n";
// Two accounts: admin with number 1024 and nobody with 99. The file is written with mode 0600
// below.
inline const char *const kSmbPasswdText =
    "admin:1024:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:0123456789ABCDEF0123456789ABCDEF:[U ]:LCT-0:\n"
    "nobody:99:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:0123456789ABCDEF0123456789ABCDEF:[U ]:LCT-0:\n";

/* Installs the updater and the settings of an installed appliance into a root. */
inline void install_config_appliance(tarnsim::SimRoot &root) {
    // build_dir() is a filesystem path, so / appends the binary's place in the build tree.
    root.install(tarnsim::build_dir() / "bin/updater", kUpdater);
    root.mkdir("/initrd");
    // Major version 5, build 3820, no small fix: this is the running release that kCurrentVersion
    // names.
    root.write(kCurrentVersion, "majorversion=\"5\"\nbuildnumber=\"3820\"\n"
                                "smallfixnumber=\"0\"\n");
    root.write("/etc.defaults/tarninfo.conf", kDefaultInfo);
    root.write("/etc/tarninfo.conf", kInfo);
    root.write(kSmbConf, kSmbConfText);
    root.mkdir("/volume1/music");
    root.write(kDefaultSmbConf, kSmbConfText);
    // Names eth0, which exists under /sys/class/net below, and eth9, which does not.
    root.write(kSmbInfoConf, "[global]\n    register nic=eth0,eth9\n");
    root.mkdir("/sys/class/net/eth0");
    root.mkdir("/sys/class/net/lo");
    root.write(kDpkgStatus, "Package: old\nStatus: install ok installed\n");
    root.write(kCrontab, kCrontabText);
    // manutil.conf and php.ini are the files that the clean-up steps UpdateUnlinkManUtil and
    // UpdateUnlinkOldPHPConf remove.
    root.write("/usr/tarn/etc/manutil.conf", "fan=1\n");
    root.write("/usr/tarn/etc/php.ini", "memory_limit=8M\n");
    // Owner-only mode 0600, as a password file has.
    root.write(kSmbPasswd, kSmbPasswdText, 0600);
    // A package start script whose package folder exists on the next line, so the start-script
    // step removes it.
    root.write("/usr/local/etc/rc.d/photo.sh", "#!/bin/sh\n", 0755);
    root.mkdir("/var/packages/photo");
    // Each mail file holds its own name as its text, so a copy can be checked against its file
    // name alone.
    for (const char *name : {"aliases", "main.cf", "master.cf", "dovecot.conf"}) {
        root.write(std::string("/usr/tarn/Kestrelmail/etc/") + name, name);
    }
    // The maker's own provider section, which the heartbeat step for build 2636 extends.
    root.write("/etc/ddns.conf", "[Tarnovel]\n\thostname=box.example\n");
    // Zone data from the host, read only; the list of short zone descriptions is ours.
    root.add_bind("/usr/share/zoneinfo/Etc/UTC", "/usr/share/zoneinfo/Timezone/UTC", true);
    // Maps the zone name in kInfo to its short description, the text that ends up in /etc/TZ.
    root.write("/usr/share/zoneinfo/Timezone/tzlist", "UTC=\"UTC0\"\n");
    root.write("/etc/sysconfig/network", "HOSTNAME=nas\n");
    root.write(kSmsConf, kSmsConfText);
    root.mkdir("/var/log");
}

} // namespace e2e_config

#endif
