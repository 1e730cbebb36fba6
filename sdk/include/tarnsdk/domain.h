/* Windows domain membership of the file service, kept in section [global] of
 * "/usr/tarn/etc/smb.conf": "security" is "ads" (directory domain, named by "realm") or
 * "domain" (NT domain), each with the domain's "workgroup"; any other mode is a workgroup. */
#ifndef TARNSDK_DOMAIN_H
#define TARNSDK_DOMAIN_H

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_DOMAIN_CONF "/usr/tarn/etc/smb.conf"
/* The workgroup the appliance belongs to when it is in no domain. */
#define TARN_DEFAULT_WORKGROUP "WorkGroup"

typedef struct {
    char szSecurity[32];  /* "security"; empty when not set */
    char szWorkgroup[64]; /* "workgroup"; empty when not set */
    char szRealm[256];    /* "realm"; empty when not set */
    int isDomainMember;   /* 1: "ads" with workgroup and realm, or "domain" with workgroup */
} TARN_WINI, *PTARN_WINI;

/* Reads the membership settings into the record. 0, or -1 when they cannot be read (code
 * 0x0900 without the file, 0x2200 without a [global] section, 0x0100 for a value too long
 * for its field). */
int TARNWINIQuery1(PTARN_WINI pWini);

/* Joins a workgroup or domain. Only the workgroup form is available on this appliance: with
 * an empty account name and password, the service leaves any domain and becomes a member of
 * the named workgroup ("security" becomes "user", "workgroup" the name, "realm" is removed).
 * The name is 1 to 15 characters (a line break in it is refused by the writer). Joining a
 * domain with an account is refused with code 0x0D00. 0 or -1. */
int TARNDomainJoin(const char *szWorkgroup, const char *szAccount, const char *szPassword);

#ifdef __cplusplus
}
#endif

#endif
