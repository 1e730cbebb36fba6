/*
 * Turns the updater's arguments into run settings and an options record, and prints the usage
 * text. getopt applies the options in command-line order. Every option that takes a volume
 * overwrites gszVolumePath, so the last one given wins; -g also sets it to "/tmp" when booting
 * from eMMC. The mode is chosen only after the loop, with disk check taking precedence over
 * configuration; otherwise the record keeps its default mode.
 */
#include "command_line.h"

#include <getopt.h>

#include "run_settings.h"
#include "tarnsdk/error.h"

namespace {

constexpr const char *kUsageLines[] = {
    "updater [-h] [[-g][-v vol][-x]] [[-c before_network_start|before_service_start][-p version "
    "file]] [-d vol]",
    " -g: for group update",
    " -c: Do configuration upgrade",
    " -p: version file path for '-c' option ",
    " -v: specify an avaible volume for upgrade task.",
    " -x: decompress hda1.tgz to TarnUpgrade.tar, default to mv hda1.tgz to TarnUpgrade.tar.gz",
    " -d: specify an upd@ter path and check version of system on disk.",
};

void set_volume(const char *szVolume) {
    // Values longer than 31 characters are cut to fit the 32-byte setting.
    UPDTSettingCopy(gszVolumePath, sizeof(gszVolumePath), szVolume);
}

} // namespace

void UPDTPrintUsage(FILE *out) {
    fputs("Tarn system updater\n", out);
    for (const char *line : kUsageLines) {
        fprintf(out, "%s\n", line);
    }
}

UpdtParseOutcome UPDTParseOptions(int argc, char **argv, UpdtOptions *pOptions) {
    bool diskCheck = false;
    bool config = false;
    int option;
    // The option string has no leading colon, so getopt returns '?' for both a missing argument
    // and an unknown letter. Either case reaches default and ends parsing as Invalid. The "r:"
    // option is parsed even though the usage text does not list it.
    while ((option = getopt(argc, argv, "hgxv:r:c:p:d:")) != -1) {
        switch (option) {
        case 'h':
            return UpdtParseOutcome::Help;
        case 'g':
            gGroupUpdate = 1;
            if (gEmmcBoot) {
                set_volume("/tmp");
            }
            break;
        case 'x':
            pOptions->decompress = true;
            break;
        case 'v':
            set_volume(optarg);
            break;
        case 'r':
            pOptions->repair = true;
            set_volume(optarg);
            break;
        case 'c':
            config = true;
            UPDTSettingCopy(pOptions->szEvent, sizeof(pOptions->szEvent), optarg);
            break;
        case 'p':
            UPDTSettingCopy(pOptions->szVersionFile, sizeof(pOptions->szVersionFile), optarg);
            break;
        case 'd':
            diskCheck = true;
            set_volume(optarg);
            break;
        default:
            TLIBC_LOG_ERR("updater: invalid option [%c]", option);
            return UpdtParseOutcome::Invalid;
        }
    }
    if (diskCheck) {
        pOptions->mode = UpdtMode::DiskCheck;
    } else if (config) {
        pOptions->mode = UpdtMode::Config;
    }
    return UpdtParseOutcome::Run;
}
