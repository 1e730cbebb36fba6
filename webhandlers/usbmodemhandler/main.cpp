/*
 * Runs the USB modem handler once for each CGI request and always exits with status 0.
 */
#include "usbmodem_handler.h"

int main() {
    TARN::WebManager::USBModemHandler handler;
    handler.Process();
    return 0;
}
