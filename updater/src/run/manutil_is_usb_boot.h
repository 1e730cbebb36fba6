/* Whether the appliance boots from its USB boot device. */
#ifndef UPDATER_MANUTIL_IS_USB_BOOT_H
#define UPDATER_MANUTIL_IS_USB_BOOT_H

#define SZF_SYS_HAS_DYN_MODULE "/proc/sys/kernel/tarn_dyn_module"

extern "C" {
/* 1 when the kernel flag file holds a non-zero number; 0 otherwise, also when unreadable. */
int TARNIsUsbBoot(void);
}

#endif
