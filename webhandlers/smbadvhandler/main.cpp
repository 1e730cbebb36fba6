/*
 * Runs one SMB advanced options request through its form handler.
 */
#include "smb_adv_handler.h"

int main() {
    SMBAdvOptServiceFormHandler handler;
    handler.Process();
    return 0;
}
