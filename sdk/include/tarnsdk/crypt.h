/* Reversible storage of the passwords the appliance itself logs in with (notification mail,
 * SMS gateway, dynamic DNS): a byte-wise rotor cipher that is its own inverse, and the Base64
 * forms the passwords are stored in.
 *
 * The cipher's 12-character key is the appliance setting "password_cipher_key" of
 * "/etc/tarninfo.conf"; without it (or with a value that is not exactly 12 characters) the
 * built-in default is used. It is read once per process. Every stored password depends on it:
 * a site that changes it must store its passwords again. */
#ifndef TARNSDK_CRYPT_H
#define TARNSDK_CRYPT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARN_CRYPT_KEY_SETTING "password_cipher_key"
#define TARN_CRYPT_KEY_LENGTH 12

/* Passes cb bytes through the cipher into pOut (which may be pIn). Applying it twice gives the
 * input back. 0, or -1 for absent buffers (code 0x0D00) or when memory runs out while the
 * configured key is read (code 0x0200). */
int TARNBufCrypt(const unsigned char *pIn, unsigned char *pOut, size_t cb);
/* The cipher over the string's bytes (not its terminator) into szOut, which is terminated.
 * -1 when the text does not fit cbOut with its terminator. */
int TARNStrCrypt(const char *szIn, char *szOut, size_t cbOut);

/* Standard Base64 of cb bytes into szOut (terminated): the number of characters, or -1 when
 * they do not fit (code 0x0100). */
int TARNEncodingBase64Encode(const unsigned char *pIn, size_t cb, char *szOut, size_t cbOut);
/* The encoding of the old stored form: the bytes up to and including the first zero byte of
 * pIn, in groups of three, stopping before any group whose first byte is zero. Characters
 * written, or -1 when they do not fit. */
int TARNEncodingBase64EncodeToZero(const unsigned char *pIn, char *szOut, size_t cbOut);
/* Decodes cchText characters of standard Base64. *pcbOut holds the capacity of pOut and
 * becomes the decoded length. 1 on success; 0 for a character outside the alphabet, misplaced
 * padding, a length that is not a multiple of four, or output that does not fit. */
int TARNEncodingBase64Decode(const char *szText, size_t cchText, unsigned char *pOut,
                             size_t *pcbOut);

/* The stored form of a clear text: the cipher over its bytes, then Base64. szOut on success;
 * null with code 0x0D00 (absent arguments), 0x0100 (does not fit) or 0x0200 (no memory). */
char *TLIBCryptSzEncrypt(const char *szClear, char *szOut, size_t cbOut);

#ifdef __cplusplus
}
#endif

#endif
