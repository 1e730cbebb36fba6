/* Service control of the appliance: stop, start or restart one network service through its
 * start script. */
#ifndef TARN_WEBHANDLERS_NET_SERVICE_H
#define TARN_WEBHANDLERS_NET_SERVICE_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TLIB_SERVICE_SAMBA = 4,
    TLIB_SERVICE_FTP = 16,
    TLIB_SERVICE_PGSQL = 32,
    TLIB_SERVICE_WEBDAV = 0x400000,
};
enum { TLIB_SERVICE_STOP = 1, TLIB_SERVICE_START = 2, TLIB_SERVICE_RESTART = 3 };

/* Runs the service's start script with "stop", "start" or "restart" and waits for it.
 * 1 when the script succeeded, 0 when it reported failure, -1 when it could not run. */
int TLIBNetService(int service, int action, int flags);
/* The TFTP service through its start script: 1 start, 2 restart, 0 stop. 0 on success, -1 when
 * the script failed or could not run. */
int TARNTFTPService(int action);

#ifdef __cplusplus
}
#endif

#endif
