/* Wi-Fi access point of libtarnwireless: its settings, the hostapd files of the main and guest
 * networks, and the DHCP range of the bridge that serves it. */
#ifndef TARNWIRELESS_WIFI_AP_H
#define TARNWIRELESS_WIFI_AP_H

#include "tarnsdk/net.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_WIRELESS_AP_IF "wlan0"
#define TARN_HOSTAPD_DIR "/etc/hostapd"

enum {
    TARN_AP_ENC_NONE = 0,
    TARN_AP_ENC_WEP = 1,
    TARN_AP_ENC_WPA_PSK = 2,
    TARN_AP_ENC_WPA_EAP = 3,
};

/* hw mode bits */
enum {
    TARN_AP_HW_A = 1,
    TARN_AP_HW_B = 2,
    TARN_AP_HW_G = 4,
    TARN_AP_HW_N = 8,
};

typedef struct {
    char szKey[1024];
} TARN_WIRELESS_AP_WEP;

typedef struct {
    int wpa; /* 1 WPA, 2 WPA2, 3 both */
    char szPassphrase[256];
    int cipher; /* 1 TKIP, 2 CCMP, 3 both */
} TARN_WIRELESS_AP_WPA_PSK;

typedef struct {
    int wpa;
    int cipher;
    char szServerAddr[20];
    int serverPort;
    char szSharedSecret[128];
} TARN_WIRELESS_AP_WPA_EAP;

/* One of three layouts, chosen by the encryption setting. */
typedef union {
    TARN_WIRELESS_AP_WEP wep;
    TARN_WIRELESS_AP_WPA_PSK psk;
    TARN_WIRELESS_AP_WPA_EAP eap;
    char raw[1024];
} TARN_WIRELESS_AP_SECURITY;

typedef struct {
    char szSsid[128];
    char szBridge[16];
    int ignoreBroadcastSsid;
    int hwMode;
    int ieee80211n;
    int channelWidth; /* bit 2: 40 MHz */
    int channel;      /* 0: automatic */
    int maxStations;
    int wmm;
    int encryption;
    TARN_WIRELESS_AP_SECURITY security;
    int guestEnable;
    char szGuestSsid[128];
    char szGuestBssid[128];
    int guestIgnoreBroadcastSsid;
    int guestMaxStations;
    int apIsolate;
    int guestEncryption; /* none, WEP or WPA-PSK */
    TARN_WIRELESS_AP_SECURITY guestSecurity;
} TARN_HOSTAP_CONF;

/* The whole access point settings of one adapter model. */
typedef struct {
    int enable;
    int txPower;
    char szSectionName[32];
    TARN_HOSTAP_CONF radio;
    int unblock;
    char szWifiSched[169];
    int wifiSchedEnabled;
    char szGuestSched[169];
    int guestSchedEnabled;
    int guestLanBlock;
    int guestAccessDs;
    int guestInternetBlock;
    int guestAllowHttp;
} TARN_WIRELESS_AP_CONF;

#define TARN_WIRELESS_AP_CONF_FILE "/usr/tarn/etc/wireless_ap.conf"
#define TARN_WIRELESS_INFO_FILE "/tmp/wireless.info"

/* 1 when the adapter model ("PRODUCT" of the hot-plug side's file) was read into the buffer,
 * else 0. */
int TARNWirelessApConfigSecNameGet(char *szBuf, int cbBuf);
/* 1 when an adapter is present and the hot-plug side says it can be an access point. */
int TARNWirelessAPIsSupported(void);

/* Reads the section of the settings file: its entry count, 0 when the file or section is
 * missing (the output then holds the defaults), -1 on error. */
int TARNWirelessGetAPConfig(const char *szSection, TARN_WIRELESS_AP_CONF *pConf);
/* Writes the section named in the settings: 1 or 0. */
int TARNWirelessSetAPConfig(const TARN_WIRELESS_AP_CONF *pConf);

/* Fills the radio record with its defaults. */
void TARNWirelessHostAPConfDefault(TARN_HOSTAP_CONF *pConf);
/* Writes the hostapd files of the interface: the main network, and with "support_pci_wifi" the
 * guest state and guest network files. 1 or 0. */
int TARNWirelessSetHostAPConf(const char *szIf, const TARN_HOSTAP_CONF *pConf);
/* New DHCP server settings for a bridge serving an access point: the range runs from the
 * address after the bridge's to the one before the subnet's broadcast address. 1, or 0 when
 * the texts are not dotted IPv4 addresses or the subnet leaves no valid range. */
int TARNWirelessAPDhcpServerConfBuild(const char *szBridge, const char *szAddr, const char *szMask,
                                      TARN_DHCP_SERVER_CONF *pConf);
const char *TARNWirelessAPInterfaceGet(void);
/* Turns the access point on from its settings: 1 once the start script ran, else 0. */
int TARNWirelessAPEnable(void);
/* Turns the access point off: 1 once the start script ran, else 0. */
int TARNWirelessAPDisable(void);
/* 1 while an access point start is under way, else 0. */
int TARNWirelessAPIsConnecting(void);
int TARNWirelessTestAPMode(void);

#ifdef __cplusplus
}
#endif

#endif
