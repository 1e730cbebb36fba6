/* Manufacturing test flags: the record the factory test stations keep in the vendor flash
 * area, listed, read, set and reset by test item name. */
#ifndef HWCTRL_MANUTIL_H
#define HWCTRL_MANUTIL_H

#include <stdint.h>

#include "hwctrl/hwctrl_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status of one test item byte. */
enum { INIT = 0, PASS = 1, FAIL = 2 };

/* As stored in the vendor area: 92 bytes, native byte order. Byte 0 of each item area is that
 * test's "tested" flag. */
typedef struct _tag_TARN_TEST_FLAG {
    uint32_t uiPTBurninMemoryCounter; /* 0xFFFFFFFF in an erased record */
    uint32_t uiPTBurninDMACounter;
    uint32_t uiFTBurninCounter;
    unsigned char rgPTFuncTestError[16];
    unsigned char rgPTBurninError[16];
    unsigned char rgFTFuncTestError[32];
    unsigned char rgFTBurninError[16];
} TARN_TEST_FLAG;

typedef struct _tag_TARN_MTD_VENDER_TEST_FLAG {
    TARN_TEST_FLAG testFlag;
} TARN_MTD_VENDER_TEST_FLAG;

/* A test item: its name and its byte in its area. */
typedef struct _tag_TestError {
    const char *szName;
    int index;
} TestError;

extern const TestError PTFError[];
extern const TestError PTBError[];
extern const TestError FTFError[];
extern const TestError FTBError[];
extern const int PTFErrorLength;
extern const int PTBErrorLength;
extern const int FTFErrorLength;
extern const int FTBErrorLength;

/* Clears the record; with bInit TRUE only an erased one. 0, or -1 when the vendor area cannot
 * be locked, read or written. */
int TARNManutilTestFlagReset(BOOL bInit);
/* Prints the report of all tests on standard output: 0 or -1. */
int TARNManutilTestFlagList(void);
/* Prints one counter or item status: the counter or status byte, or -1 (unknown name, erased
 * counter, unreadable area). */
int TARNManutilTestFlagGet(char *name);
/* Sets one counter or item: 0, or -1 for an unknown name, a value that is not a number, or an
 * area that cannot be locked, read or written. */
int TARNManutilTestFlagSet(char *name, char *value);

/* The vendor area: a System V semaphore serialises its users; the record is read and written
 * whole. All return 0 or -1. */
int TARNManutilVenderSemaphoreEnter(void);
int TARNManutilVenderSemaphoreRelease(void);
int TARNManutilGetTestFlag(TARN_MTD_VENDER_TEST_FLAG *pFlag);
int TARNManutilSetTestFlag(const TARN_MTD_VENDER_TEST_FLAG *pFlag);
/* Reads the record without taking the semaphore. */
int TARNManutilGetTestFlagWrapper(TARN_MTD_VENDER_TEST_FLAG *pFlag);

#ifdef __cplusplus
}
#endif

#endif
