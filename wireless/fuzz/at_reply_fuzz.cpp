// Raw modem answers through the cleaner and every reply parser of every command set.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "at_reply.h"
#include "tarnwireless/usbmodem_atif.h"

using tarnwireless::usbmodem_lib::USBModem_ATIF;

// Feeds the input, both raw and after CleanATReply for AT+CSQ, through each listed reply parser of
// the command sets that CreateATIF picks for three vendor strings. Results are ignored, so only
// crashes and sanitizer reports surface. out is shared, so each parser also sees what earlier
// calls left in it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string raw(reinterpret_cast<const char *>(data), size);
    std::string reply = tarnwireless::usbmodem_lib::CleanATReply(raw, "AT+CSQ");
    for (const char *vendor : {"", "12d1", "2001"}) {
        std::unique_ptr<USBModem_ATIF> atif(USBModem_ATIF::CreateATIF(vendor));
        std::string out;
        for (const std::string &text : {raw, reply}) {
            atif->ParseRetStringQuarySIMStatus(text);
            atif->ParseRetStringGetRSSI(text, out);
            atif->ParseRetStringGetRoaming(text, out);
            atif->ParseRetStringPINRemainAttempt(text, out);
            atif->ParseRetStringPUKRemainAttempt(text, out);
            atif->ParseRetStringDefaultISP(text, out);
            atif->ParseRetStringDefaultAPN(text, out);
            atif->ParseRetStringDefaultFormat(text, out);
            atif->ParseRetStringIsOK(text);
        }
    }
    return 0;
}
