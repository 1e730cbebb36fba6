/* Emulated Wi-Fi radios behind the wireless-extension requests: every interface "wlanN" that
   exists answers them from its state files in /tmp/sim-wifi, the files the stand-in iwconfig,
   iwlist and wpa_supplicant of the emulated appliance read and write. */
#ifndef TARNSIM_WIFI_RADIO_H
#define TARNSIM_WIFI_RADIO_H

namespace tarnsim {

/* True for a wireless-extension request naming an emulated radio. */
bool wifi_radio_handles(unsigned long request, const void *argument);
/* Answers one such request; 0, or -1 with errno set. */
int wifi_radio_ioctl(unsigned long request, void *argument);

} // namespace tarnsim

#endif
