/* Service definitions of the firewall: one sectioned file per package in
 * "/usr/tarn/etc/services.d", one section per service with its title, description and ports. */
#ifndef TARNSDK_SERVICE_DEF_H
#define TARNSDK_SERVICE_DEF_H

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_SERVICE_DEF_DIR "/usr/tarn/etc/services.d"

/* Ports of a service: protocol "tcp", "udp" or "tcp,udp"; destination and source ports as
 * comma-separated numbers or ranges "a:b" (source ports may be empty). */
typedef struct {
    char szProtocol[16];
    char szDstPorts[256];
    char szSrcPorts[256];
} TARN_SERVICE_PORT, *PTARN_SERVICE_PORT;

/* Title and description: the text shown when no translation is found, and the text key
 * ("section:key") of the translation. */
typedef struct {
    char szTitle[128];
    char szTitleKey[128];
    char szDesc[256];
    char szDescKey[128];
    int blPortForward;
    TARN_SERVICE_PORT port;
} TARN_SERVICE_DEF, *PTARN_SERVICE_DEF;

/* Fills the port record after checking every field: 0, or -1 with code 0x0D00. */
int TARNServicePortCompose(PTARN_SERVICE_PORT pPort, const char *szProtocol, const char *szDstPorts,
                           const char *szSrcPorts);
/* Fills the definition; the text keys are "section:key". 0, or -1 with code 0x0D00. */
int TARNServiceDefCompose(PTARN_SERVICE_DEF pDef, const char *szTitle, const char *szTitleSection,
                          const char *szTitleKey, const char *szDesc, const char *szDescSection,
                          const char *szDescKey, int blPortForward, const TARN_SERVICE_PORT *pPort);
/* Writes the section of the service into "<dir>/<file>" (created when missing, the section
 * replaced when present), through a temporary file. 0, or -1 with the error record set. */
int TARNServiceDefSet(const char *szDir, const char *szFile, const char *szSection,
                      const TARN_SERVICE_DEF *pDef);

#ifdef __cplusplus
}
#endif

#endif
