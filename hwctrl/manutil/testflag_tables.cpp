/* Test item names and their bytes. */
#include "hwctrl/manutil.h"

extern "C" {

// Index 0 of each table is that area's tested flag. Names are matched exactly, so their spelling
// is what get and set accept.
const TestError PTFError[] = {{"PTF_BEGIN", 0}, {"PTF_COMPLETE", 1}};
// flag_report prints entries 1..3 of this table by position, so these entries and their order are
// relied on.
const TestError PTBError[] = {
    {"PTB_TESTED", 0}, {"PTB_MEMORY_TEST", 1}, {"PTB_FILE_CHECKSUM", 2}, {"PTB_NETWORK_CRC", 3}};
// Indices 0..21 of the 32-byte area; bytes 22..31 have no name and are reached only through
// ft_func_error.
const TestError FTFError[] = {{"FTF_TESTED", 0},
                              {"FTF_TEST_COMPLETE", 1},
                              {"FTF_MODEL", 2},
                              {"FTF_VERSION", 3},
                              {"FTF_USB", 4},
                              {"FTF_ESATA", 5},
                              {"FTF_RTC", 6},
                              {"FTF_FAN", 7},
                              {"FTF_LED", 8},
                              {"FTF_BUTTON", 9},
                              {"FTF_FILE_COPY", 10},
                              {"FTF_REBOOT", 11},
                              {"FTF_SERIAL_NUMBER", 12},
                              {"FTF_NETWORK_SPEED", 13},
                              {"FTF_MAC_ADDRESS", 14},
                              {"FTF_REDUNDANT_POWER", 15},
                              {"FTF_ESATA2", 16},
                              {"FTF_HDD_SEQ", 17},
                              {"FTF_CPU_NAME", 18},
                              {"FTF_MEMORY_SIZE", 19},
                              {"FTF_FUSE", 20},
                              {"FTF_TRANSCODING", 21}};
const TestError FTBError[] = {{"FTB_TESTED", 0},
                              {"FTB_SAMBA_FILE_COPY", 1},
                              {"FTB_FILE_CHECKSUM", 2},
                              {"FTB_SATA", 3},
                              {"FTB_NETWORK_CRC", 4}};
// Counted from the arrays, so an added entry reaches lookups and the FTF and FTB report loops
// without further changes.
const int PTFErrorLength = sizeof(PTFError) / sizeof(PTFError[0]);
const int PTBErrorLength = sizeof(PTBError) / sizeof(PTBError[0]);
const int FTFErrorLength = sizeof(FTFError) / sizeof(FTFError[0]);
const int FTBErrorLength = sizeof(FTBError) / sizeof(FTBError[0]);

} // extern "C"
