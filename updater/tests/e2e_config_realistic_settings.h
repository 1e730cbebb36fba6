// The settings of an appliance that ran the oldest supported release (build 2170) for a while:
// backup jobs of every kind with their crontab lines, disk self-tests, a network backup archive,
// renamed providers, VPN clients and the other settings that the later releases changed.
// Written over the settings that install_config_appliance() leaves.
#ifndef UPDATER_TESTS_E2E_CONFIG_REALISTIC_SETTINGS_H
#define UPDATER_TESTS_E2E_CONFIG_REALISTIC_SETTINGS_H

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "e2e_config_settings.h"

namespace e2e_config {

// Backup lines use tabs between fields, and the other lines use spaces. The job names Daily,
// Offsite and lun2 match sections of the backup configurations below. The two disk self-test lines
// match the sda and sdb entries of smarttasks.info at 3:00 and 22:00.
inline const char *const kRealisticCrontab =
    "0 1 * * * root /usr/bin/vacuumdb -a\n"
    "0 2 * * * root /bin/rm -f /var/log/*.html\n"
    "30\t2-20/6\t*\t*\t1,3\troot\t/usr/tarn/bin/tarnlocalbkp -a \"Daily\"\n"
    "0\t23\t*\t*\t5\troot\t/usr/tarn/bin/tarnnetbkp -a \"Offsite\"\n"
    "15\t1\t*\t*\t*\troot\t/usr/tarn/bin/tarnlunbkp --eq \"lun2\"\n"
    "0\t3\t*\t*\t*\troot\t/usr/tarn/bin/smartctl -t short /dev/sda\n"
    "0\t22\t*\t*\t1,3,5\troot\t/usr/tarn/bin/smartctl -t long /dev/sdb\n"
    "45\t23\t*\t*\t0,6\troot\t/sbin/poweroff\n"
    "10\t4\t*\t*\t2\troot\t/usr/tarn/bin/autoupdate.php\n"
    "0 4 * * * root /usr/bin/backup\n";

// Every file is written whole over what is there. The archive database is the only part built on
// the host file system, through sqlite, so the function throws instead of returning half a setup.
inline void write_realistic_settings(tarnsim::SimRoot &root) {
    root.write("/etc/tarninfo.conf", "configured=\"yes\"\n"
                                     "maxlanport=\"1\"\n"
                                     "sata_deep_sleep_en=\"yes\"\n"
                                     "runsnmpd=\"no\"\n"
                                     "timezone=\"UTC\"\n"
                                     "usb_disk_warning_percent=\"5\"\n"
                                     "sdcard_warning_percent=\"10\"\n"
                                     "esata_disk_warning_percent=\"15\"\n"
                                     "usb_partition_warning_percent=\"6\"\n"
                                     "sdcard_partition_warning_percent=\"11\"\n"
                                     "esata_partition_warning_percent=\"16\"\n"
                                     "domainjoined=\"yes\"\n"
                                     "cifs_recycle_bin_enabled=\"no\"\n"
                                     "eventpasswd=\"\"\n");
    root.write("/etc/crontab", kRealisticCrontab);
    root.write(kSmbConf, "[global]\n\tworkgroup=WorkGroup\n\tmax protocol=SMB2\n"
                         "[data]\n\tpath=/volume1/data\n"
                         "[photo]\n\tpath=/volume1/photo\n"
                         "[backup]\n\tpath=/volume1/backup\n"
                         "[stick]\n\tpath=/volumeUSB1/usbshare\n");
    // Daily is scheduled in the crontab, and Manual has no crontab line.
    root.write("/etc/tarnlocalbkp.conf", "[Daily]\n\tbkp_shares=\"photo,video\"\n"
                                         "[Manual]\n\tbkp_shares=\"data\"\n");
    root.write("/etc/tarnnetbkp.conf", "[Offsite]\n\tbkp_shares=\"photo\"\n");
    root.write("/etc/tarnnetbkps3.conf", "[Cloud]\n\tbkp_shares=\"\"\n");
    // lun1 has an address but an empty path, and lun2 has a path but empty address and server, so
    // both incomplete combinations are present.
    root.write("/usr/tarn/etc/lunbkp/lunbkptask.conf",
               "[lun1]\n\tbkp_ip=\"10.0.0.2\"\n\tfull_path=\"\"\n"
               "[lun2]\n\tbkp_ip=\"\"\n\tbkp_server=\"\"\n\tfull_path=\"data/luns\"\n");
    root.write("/usr/tarn/etc/smarttasks.info", "sda\tquick\t7f\t3:00\nsdb\textend\t2a\t22:00\n");
    root.write("/etc/ddns.conf", "[Tarnovel]\n\thostname=box.example\n"
                                 "[DNSPod.com]\n\tprovider=DNSPod.com\n\tusername=owner\n");
    root.write(kSmsConf, "[tarnsms]\n\tserver=\"Orange\"\n\tsms_enable=\"yes\"\n"
                         "[Orange]\n\tapi=\"http://sms.example\"\n");
    root.write("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n"
                                     "hosts: files dns\n");
    root.write("/etc/nfs/tarn_nfs_conf", "nfs_enable=yes\n");
    root.write("/usr/tarn/etc/tarnvpnclient/openvpn/ovpn_1.conf", "conf_name=office\n");
    root.write("/usr/tarn/etc/tarnvpnclient/openvpn/client_o1",
               "client\nplugin /old/down.so\nremote vpn.example\n");
    // A network backup destination with its archive database.
    root.write("/volume1/backup/nas1/tarnbkpinfo.db", "info");
    root.mkdir("/volume1/backup/nas1/photo/2012");
    root.mkdir("/volume1/backup/nas1/@app");
    // sqlite needs the host path of the file inside the simulated root. The old file is removed
    // first, because on an existing database the create table would fail and the function would
    // throw.
    const std::string database = root.host("/volume1/backup/nas1/@app/_Tarn_NetShareArchive.db");
    std::filesystem::remove(database);
    sqlite3 *db = nullptr;
    // The && skips the inserts if the open fails. The two rows store a photo subfolder and its
    // parent as archived folders.
    const bool built = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                       sqlite3_exec(db,
                                    "create table share_archive_tb(folder text);"
                                    "insert into share_archive_tb values('/volume1/photo/2012');"
                                    "insert into share_archive_tb values('/volume1/photo');",
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed whether or not the build worked, since a failed open can still leave a handle, and
    // closing a null handle is harmless.
    sqlite3_close(db);
    if (!built) {
        throw std::runtime_error("cannot build the archive database");
    }
}

} // namespace e2e_config

#endif
