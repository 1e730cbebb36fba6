/* Wi-Fi client side of libtarnwireless: networks as scanned or joined, their lists, and the
 * texts of their enumerations. */
#ifndef TARNWIRELESS_WIFI_NET_H
#define TARNWIRELESS_WIFI_NET_H

#ifdef __cplusplus
extern "C" {
#endif

/* Links of an intrusive circular doubly linked list; an empty list's head points to itself. */
typedef struct TARN_WIRELESS_LINKS {
    struct TARN_WIRELESS_LINKS *next;
    struct TARN_WIRELESS_LINKS *prev;
} TARN_WIRELESS_LINKS;

typedef struct {
    char szEssid[33];
    unsigned char bssid[6];
    int channel;
    int quality;
    int opmode;
    int protocol;
    int auth;
    int encrypt;
    TARN_WIRELESS_LINKS links;
} TARN_WIRELESS_NETWORK;

/* Adapters present ("/sys/class/net/wlan*"), -1 on error. */
int TARNWirelessAdapterNum(void);
const char *TARNWirelessInterfaceGet_core(void);
/* 1 when the model supports wireless ("support_wireless" of the model file), else 0. */
int TARNWirelessIsSupported_core(void);

/* Scans for networks (mode 1: a full scan first) into the list, whose networks the caller
 * frees: 0, or -1. */
int TARNWirelessNetworkScan(int mode, TARN_WIRELESS_LINKS *pHead);

/* One saved network. */
typedef struct {
    char szKey[257];
    char szAddress[20]; /* dotted address or "DHCP" */
    char szNetmask[20];
    char szGateway[20];
    int accessTime;
    TARN_WIRELESS_NETWORK network;
    TARN_WIRELESS_LINKS links;
    int blNoBssid;
    char szUser[257];
} TARN_WIRELESS_CONF;

#define TARN_WIRELESS_CONF_FILE "/usr/tarn/etc/wireless.conf"

/* Saved networks: 0, or -1 with a message logged. */
int TARNWirelessConfGet(const char *szSection, TARN_WIRELESS_CONF *pConf);
int TARNWirelessConfSet(const TARN_WIRELESS_CONF *pConf);
/* The saved networks in file order, or newest access time first (equal times in file
 * order); the caller frees each listed record. */
int TARNWirelessConfEnum(TARN_WIRELESS_LINKS *pHead);
int TARNWirelessConfEnumByAtime(TARN_WIRELESS_LINKS *pHead);

int TARNWirelessAuthParse(const char *szText);
const char *TARNWirelessAuthStringGet(int auth);
int TARNWirelessEncryptParse(const char *szText);
const char *TARNWirelessEncryptStringGet(int encrypt, int blCcmp);
int TARNWirelessOpmodeParse(const char *szText);
const char *TARNWirelessOpmodeStringGet(int opmode);
int TARNWirelessProtocolParse(const char *szText);
const char *TARNWirelessProtocolStringGet(int protocol);

/* Six hexadecimal numbers joined by ":" (leading blanks allowed), the low byte of each: 0, or
 * -1 when the text is no such address. */
int TARNWirelessBssidParse(const char *szText, unsigned char bssid[6]);
/* "%02X:%02X:%02X:%02X:%02X:%02X" into the buffer, which is returned. */
char *TARNWirelessBssidStringGet(const unsigned char bssid[6], char *szBuf, int cbBuf);

#ifdef __cplusplus
}
#endif

#endif
