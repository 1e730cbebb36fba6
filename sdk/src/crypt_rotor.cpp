// The password cipher: three 256-entry tables derived from the key, applied byte by byte with
// two counters, so that enciphering and deciphering are the same operation.
#include <array>
#include <cstdint>
#include <cstring>
#include <syslog.h>

#include "tarnsdk/crypt.h"
#include "tarnsdk/error.h"
#include "tarnsdk/file.h"

namespace {

using Table = std::array<uint8_t, 256>;

struct Rotors {
    Table forward;  // T1
    Table reflect;  // T2, a pairing: reflect[reflect[i]] == i
    Table backward; // T3, the inverse of T1
};

// Built-in key; the setting of the same name replaces it.
constexpr char kDefaultKey[] = "tN4v0R8eLq2K";
static_assert(sizeof(kDefaultKey) == TARN_CRYPT_KEY_LENGTH + 1, "12-character key");

/* The configured key, read once per process; null (code 0x0200) when memory ran out while
 * reading it, which is not remembered: the built-in key must not stand in for a configured
 * one that could not be read. */
const char *cipher_key() {
    static char szKey[TARN_CRYPT_KEY_LENGTH + 1] = "";
    static bool read = false;
    if (!read) {
        char szValue[TARN_CRYPT_KEY_LENGTH + 2] = "";
        const int found = TLIBCFileGetKeyValue("/etc/tarninfo.conf", TARN_CRYPT_KEY_SETTING,
                                               szValue, sizeof(szValue), 0);
        if (found < 0 && TLIBCErrGet() == TLIBC_ERR_OUT_OF_MEMORY) {
            return nullptr;
        }
        const bool usable = found > 0 && std::strlen(szValue) == TARN_CRYPT_KEY_LENGTH;
        std::memcpy(szKey, usable ? szValue : kDefaultKey, TARN_CRYPT_KEY_LENGTH);
        read = true;
    }
    return szKey;
}

/* A small generator seeded from the key that drives the shuffles. */
class KeyStream {
  public:
    explicit KeyStream(const char *szKey) {
        for (int i = 0; i < TARN_CRYPT_KEY_LENGTH; ++i) {
            state_ = (state_ ^ static_cast<uint8_t>(szKey[i])) * 0x100000001b3ULL;
        }
    }
    uint32_t below(uint32_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>((state_ >> 33) % bound);
    }

  private:
    uint64_t state_ = 0xcbf29ce484222325ULL;
};

void shuffle(Table &table, KeyStream &stream) {
    for (uint32_t i = 255; i > 0; --i) {
        std::swap(table[i], table[stream.below(i + 1)]);
    }
}

Rotors derive_rotors(const char *szKey) {
    KeyStream stream(szKey);
    Rotors rotors{};
    for (int i = 0; i < 256; ++i) {
        rotors.forward[i] = static_cast<uint8_t>(i);
    }
    shuffle(rotors.forward, stream);
    for (int i = 0; i < 256; ++i) {
        rotors.backward[rotors.forward[i]] = static_cast<uint8_t>(i);
    }
    // Neighbours in a shuffled order become pairs.
    Table order{};
    for (int i = 0; i < 256; ++i) {
        order[i] = static_cast<uint8_t>(i);
    }
    shuffle(order, stream);
    for (int i = 0; i < 256; i += 2) {
        rotors.reflect[order[i]] = order[i + 1];
        rotors.reflect[order[i + 1]] = order[i];
    }
    return rotors;
}

} // namespace

extern "C" int TARNBufCrypt(const unsigned char *pIn, unsigned char *pOut, size_t cb) {
    if (pIn == nullptr || pOut == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szKey = cipher_key();
    if (szKey == nullptr) {
        return -1;
    }
    const Rotors rotors = derive_rotors(szKey);
    uint8_t c1 = 0;
    uint8_t c2 = 0;
    for (size_t i = 0; i < cb; ++i) {
        uint8_t y = rotors.forward[static_cast<uint8_t>(pIn[i] + c1)];
        y = static_cast<uint8_t>(rotors.reflect[static_cast<uint8_t>(y + c2)] - c2);
        pOut[i] = static_cast<uint8_t>(rotors.backward[y] - c1);
        if (++c1 == 0) {
            ++c2;
        }
    }
    return 0;
}

extern "C" int TARNStrCrypt(const char *szIn, char *szOut, size_t cbOut) {
    if (szIn == nullptr || szOut == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    const size_t length = std::strlen(szIn);
    if (length >= cbOut) {
        syslog(LOG_ERR, "%s %s(%d): iLen is not enough!!", __FILE_NAME__, __func__, __LINE__);
        TLIBC_ERR_SET(TLIBC_ERR_BUFFER_SMALL);
        return -1;
    }
    if (TARNBufCrypt(reinterpret_cast<const unsigned char *>(szIn),
                     reinterpret_cast<unsigned char *>(szOut), length) != 0) {
        return -1;
    }
    szOut[length] = '\0';
    return 0;
}
