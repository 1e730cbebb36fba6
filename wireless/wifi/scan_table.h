/* The scanner's table of networks, one line per network in fixed columns. */
#ifndef TARNWIRELESS_WIFI_SCAN_TABLE_H
#define TARNWIRELESS_WIFI_SCAN_TABLE_H

#include "tarnwireless/wifi_net.h"

#include <istream>
#include <string>

namespace tarnwireless::wifi {

/* Reads one table line: true when it describes a network (its fields set), false when the
 * line is skipped. */
bool ParseScanLine(const std::string &line, TARN_WIRELESS_NETWORK &network);

/* Reads a whole table after its two header lines and appends a heap block (malloc) per network to
 * the list: the number added, or -1 when memory ran out (the blocks added stay listed). */
int ReadScanTable(std::istream &table, TARN_WIRELESS_LINKS &list);

/* Frees every network of the list and leaves it empty. */
void FreeNetworkList(TARN_WIRELESS_LINKS &list);

} // namespace tarnwireless::wifi

#endif
