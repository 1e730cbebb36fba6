/* Convenience calls of the USB modem service for the web pages: each asks whether the service
 * is on the bus first and, when it is not, returns 0 (or an empty text) without calling it. */
#ifndef TARNWIRELESS_USBMODEM_UI_H
#define TARNWIRELESS_USBMODEM_UI_H

#include <string>
#include <vector>

namespace tarnwireless::usbmodem_ui {

int GetUSBModemList(std::vector<std::string> &ids);
int GetUSBModemIfList(std::vector<std::string> &ifs);
std::string GetUSBModem(const std::string &devid);
std::string GetProfile(const std::string &devid);
int SetProfile(const std::string &devid, const std::string &profile);
int SetPIN(const std::string &devid, const std::string &oldpin, const std::string &newpin,
           bool protection);
int UnlockPIN(const std::string &devid, const std::string &puk, const std::string &pin);
int UnlockSIM(const std::string &devid, const std::string &pin);
int Connect(const std::string &devid);
int Disconnect(const std::string &devid);

} // namespace tarnwireless::usbmodem_ui

#endif
