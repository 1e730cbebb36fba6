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
/* Looks a network up in range: match type 1 by the six address bytes at pKey, 0 by the name
 * at pKey, any other the first network. 1 found (copied to the output), 0 not, -1 error. */
int TARNWirelessNetworkGet(const void *pKey, int matchType, TARN_WIRELESS_NETWORK *pNetwork);

/* Connection status: */
enum {
    TARN_WIRELESS_OTHER_MODE = 0,
    TARN_WIRELESS_NOT_SUPPORTED = 1,
    TARN_WIRELESS_NO_ADAPTER = 2,
    TARN_WIRELESS_IF_DOWN = 3,
    TARN_WIRELESS_NOT_ASSOCIATED = 4,
    TARN_WIRELESS_ASSOCIATED = 5,
    TARN_WIRELESS_ADHOC = 6,
    TARN_WIRELESS_MASTER = 7,
};

typedef struct {
    int status;
    TARN_WIRELESS_NETWORK network;
} TARN_WIRELESS_STATUS;

/* Live state of the radio into a 36-byte buffer: 0 the network name, 1 the protocol, 2 the
 * authentication (ad hoc), 3 the operation mode, 4 the connection status. 0, or -1. */
int TARNWirelessCurInfoGet(int type, void *pOut);
int TARNWirelessConnStatusGet(void);
/* The status and the network joined or created; returns the output. */
TARN_WIRELESS_STATUS *TARNWirelessStatusGet(TARN_WIRELESS_STATUS *pStatus);
int TARNWirelessAdhocNetworkGet(TARN_WIRELESS_NETWORK *pNetwork);
/* The radio's operation mode, 7 on error. */
int TARNWirelessOpmodeGet(void);
/* Sets ad hoc (1) or managed (2) mode: 0, or -1. */
int TARNWirelessOpmodeSet(int opmode);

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

/* Joins the saved network (through the supplicant, or as an ad hoc network): 0, or -1. */
int TARNWirelessNetworkConnect(const TARN_WIRELESS_CONF *pConf);
int TARNWirelessAdhocCreate(const TARN_WIRELESS_CONF *pConf);
/* Leaves the network joined: 0, or -1. */
int TARNWirelessNetworkDisconnect_core(void);
/* Joins the newest saved network in range and applies its addresses: 0, or -1. */
int TARNWirelessAutoConnect(void);
/* 1 when the adapter's access point settings leave the client side free, 0 when they block it,
 * -1 on error. */
int TARNWirelessCheckBlock(void);
/* Applies the saved address settings (a static address, or "DHCP") to the interface. */
int TARNWirelessIfconfigSet(const char *szIf, TARN_WIRELESS_CONF conf);
/* The default gateway the network joined should use, into the buffer: 0, or -1. */
int TARNWirelessDefaultGatewayConfGet_core(char *szBuf, int cbBuf);
/* Adds the default route through the gateway on the wireless interface: 0, or -1. */
int TARNWirelessDefaultGatewaySet(const char *szGateway);
/* 1 when the wireless network is joined and no other interface is connected, else 0. */
int TARNWirelessIsSingle_core(void);
/* Switches the adapter to access point (0) or client (1) use: 1, or 0 on failure. */
int TARNWirelessModeChange(int mode);

/* The public names the library calls; they lead to the _core operations unless a caller
 * provides its own. */
const char *TARNWirelessInterfaceGet(void);
int TARNWirelessIsSupported(void);
int TARNWirelessNetworkDisconnect(void);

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
