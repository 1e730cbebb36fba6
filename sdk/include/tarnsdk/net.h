/* Network settings files of bridges, bridge members and plain interfaces, the DHCP server files
 * of an interface, and the dotted IPv4 text checks. Shared by the settings migration and the
 * wireless library. */
#ifndef TARNSDK_NET_H
#define TARNSDK_NET_H

#ifdef __cplusplus
extern "C" {
#endif

/* Interface settings files: key=value lines "%s=%s\n". */
#define TARN_NET_IFCFG_FORMAT "/etc/sysconfig/network-scripts/ifcfg-%s"
/* DHCP server files: state "%s-%s-%s.info" and configuration "%s-%s-%s.conf" built from the
 * prefix, the interface and the tag. */
#define TARN_DHCP_SERVER_DIR "/etc/dhcpd"
#define TARN_DHCP_SERVER_PREFIX "/etc/dhcpd/dhcpd"

/* Kinds of interface file written by TARNNetSetBridgeConfig. */
enum {
    TARN_NET_PLAIN_IF = 1,     /* an interface that is not bridged */
    TARN_NET_BRIDGE = 2,       /* a bridge */
    TARN_NET_LOCAL_BRIDGE = 3, /* a bridge serving an access point */
    TARN_NET_BRIDGE_MEMBER = 4,
};

typedef struct {
    int type; /* TARN_NET_PLAIN_IF .. TARN_NET_BRIDGE_MEMBER */
    char szName[16];
    char szPeer[16]; /* bridges: their primary member; members: their bridge */
} TARN_NET_BRIDGE_CONF;

typedef struct {
    int blStatic; /* 0: address by DHCP */
    int blOnBoot; /* 0: ONBOOT "no" */
    char szIfName[22];
    char szAddr[20];
    char szMask[20];
} TARN_NET_IF_CONF;

typedef struct {
    int blEnabled;
    int extra;
    int leaseTime; /* seconds */
    char szRangeStart[20];
    char szRangeEnd[20];
    char szInterface[16];
    char szDomain[4096]; /* may be empty */
    char szDns1[20];
    char szDns2[20]; /* may be empty */
    char szNetmask[20];
    char szRouter[20];
    char szReserved[4096];
    char szTag[20];
} TARN_DHCP_SERVER_CONF;

/* Writes the interface file of pBridge->szName: 0, or -1 with the error recorded. pIf may be
 * null (the addressing keys stay as they are). A previous file is copied to "<file>.saved"
 * first. */
int TARNNetSetBridgeConfig(const TARN_NET_IF_CONF *pIf, const TARN_NET_BRIDGE_CONF *pBridge);
/* Writes the state file of the DHCP server of pConf's interface and tag ("enable" yes or no)
 * and, when enabled, its configuration file. 1 on success, 0 on failure. */
int TARNNetSetDhcpServerConfigFiles(const TARN_DHCP_SERVER_CONF *pConf, int blEnable);

/* Splits a dotted text into up to four numbers (each decimal, "0x" hexadecimal or leading-zero
 * octal). Returns the number of parts taken: 4 only for exactly four numbers and nothing
 * after them. */
int TARNNetSepIp(const char *szIp, unsigned long rgPart[4]);
/* 1 for a host address of classes A to C (first part 1 to 223, not 127), else 0. */
int TARNNetIsIpAddr(const char *szIp);
/* The prefix length of a contiguous mask of at least one bit, else 0. */
int TARNNetCalMask(const char *szMask);
/* 1 for a valid mask, whose text is then rewritten as "%d.%d.%d.%d" (never longer than the
 * text it replaces); else 0. */
int TARNNetIsIpMask(char *szMask);

#ifdef __cplusplus
}
#endif

#endif
