/*
 * Parses the scanner's fixed-column text table into heap-allocated network records chained on a
 * circular list. ReadScanTable skips two header lines and hands each remaining line to
 * ParseScanLine. ParseScanLine reads the channel at the line start, the name from a fixed column
 * window, and four blank-separated words after a fixed offset. Lines that fail to parse are
 * dropped, and FreeNetworkList releases every record the list holds.
 */
#include "scan_table.h"

#include "tarnsdk/error.h"
#include "tarnwireless/wifi_list.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>
#include <vector>

namespace tarnwireless::wifi {

namespace {

constexpr std::size_t kShortestLine = 32;
constexpr std::size_t kEssidOffset = 5;
constexpr std::size_t kEssidColumns = 33;
constexpr std::size_t kInfoOffset = 37;
constexpr std::size_t kLongestWord = 31;

// Rejects text with no leading number, a range error from strtol, and values outside int. Text
// after the digits is allowed, so "6 Home..." yields 6.
bool LeadingNumber(const std::string &text, int &number) {
    const char *start = text.c_str();
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    if (end == start || errno != 0 || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    number = static_cast<int>(value);
    return true;
}

// Stops at an embedded zero byte, drops trailing blanks and trims the name to what szEssid holds
// with its terminator. The 32-character minimum checked by the caller keeps the offset inside the
// line.
std::string Essid(const std::string &line) {
    std::string essid = line.substr(kEssidOffset, kEssidColumns);
    essid.resize(strnlen(essid.c_str(), essid.size()));
    while (!essid.empty() && std::isspace(static_cast<unsigned char>(essid.back()))) {
        essid.pop_back();
    }
    return essid.substr(0, sizeof(TARN_WIRELESS_NETWORK::szEssid) - 1);
}

/* Blank-separated words of the text, each cut to the longest word a field holds. */
std::vector<std::string> Words(const std::string &text) {
    std::vector<std::string> words;
    std::istringstream in(text.c_str());
    // At most four words are taken, and later ones are ignored.
    for (std::string word; words.size() < 4 && in >> word;) {
        words.push_back(word.substr(0, kLongestWord));
    }
    return words;
}

// NONE and WEP match in any case and set fixed codes. Any other text must be auth/encrypt, with
// each half parsed separately. Without a slash the fields keep their earlier values and only a log
// line marks it.
void ParseSecurity(const std::string &security, TARN_WIRELESS_NETWORK &network) {
    if (strcasecmp(security.c_str(), "NONE") == 0) {
        network.auth = 1;
        network.encrypt = 1;
    } else if (strcasecmp(security.c_str(), "WEP") == 0) {
        network.auth = 3;
        network.encrypt = 2;
    } else if (const std::size_t slash = security.find('/'); slash != std::string::npos) {
        network.auth = TARNWirelessAuthParse(security.substr(0, slash).c_str());
        network.encrypt = TARNWirelessEncryptParse(security.substr(slash + 1).c_str());
    } else {
        TLIBC_LOG_ERR("Failed to parse security field '%s'", security.c_str());
    }
}

} // namespace

bool ParseScanLine(const std::string &line, TARN_WIRELESS_NETWORK &network) {
    if (line.size() < kShortestLine) {
        return false;
    }
    if (!LeadingNumber(line, network.channel)) {
        TLIBC_LOG_ERR("Failed to parse channel(%s)", line.c_str());
        return false;
    }
    const std::string essid = Essid(line);
    if (essid.empty()) {
        return false;
    }
    // essid is at most sizeof szEssid - 1 long, so copying its terminator as well still fits the
    // field.
    std::memcpy(network.szEssid, essid.c_str(), essid.size() + 1);
    // A line that ends at or before the info offset gives no words and is rejected below.
    const std::vector<std::string> words =
        Words(line.size() > kInfoOffset ? line.substr(kInfoOffset) : std::string());
    // The BSSID and quality must parse, while protocol and security are taken whatever they hold.
    if (words.size() < 4 || TARNWirelessBssidParse(words[0].c_str(), network.bssid) != 0 ||
        !LeadingNumber(words[1], network.quality)) {
        TLIBC_LOG_ERR("Failed to parse network info(%s)", line.c_str());
        return false;
    }
    network.protocol = TARNWirelessProtocolParse(words[2].c_str());
    ParseSecurity(words[3], network);
    return true;
}

int ReadScanTable(std::istream &table, TARN_WIRELESS_LINKS &list) {
    std::string line;
    // The two header lines are discarded. A shorter stream leaves nothing for the loop.
    for (int header = 0; header < 2 && std::getline(table, line); ++header) {
    }
    int added = 0;
    while (std::getline(table, line)) {
        auto *network =
            static_cast<TARN_WIRELESS_NETWORK *>(std::calloc(1, sizeof(TARN_WIRELESS_NETWORK)));
        if (network == nullptr) {
            TLIBC_LOG_ERR("Failed to alloc memory");
            return -1;
        }
        if (!ParseScanLine(line, *network)) {
            std::free(network);
            continue;
        }
        // Appended at the tail, so records keep the table's order.
        network->links.next = &list;
        network->links.prev = list.prev;
        list.prev->next = &network->links;
        list.prev = &network->links;
        ++added;
    }
    return added;
}

void FreeNetworkList(TARN_WIRELESS_LINKS &list) {
    // next is saved before freeing, because links lives inside the record being freed.
    for (TARN_WIRELESS_LINKS *links = list.next; links != &list;) {
        TARN_WIRELESS_LINKS *next = links->next;
        std::free(RecordOf<TARN_WIRELESS_NETWORK>(links));
        links = next;
    }
    list.next = &list;
    list.prev = &list;
}

} // namespace tarnwireless::wifi
