/* Keeps C++ exceptions inside the SDK: routines that build temporary strings or tables run
 * their body through no_throw(), which turns std::bad_alloc into the out-of-memory code (any
 * other exception into the system-error code) and the routine's failure result. A routine
 * without a result uses the one-argument form, which only records the code. */
#ifndef TARNSDK_STR_NOTHROW_H
#define TARNSDK_STR_NOTHROW_H

#include <new>
#include <utility>

#include "tarnsdk/error.h"

namespace tarnsdk {

/* Records the code of the exception being handled; call only inside a catch block. */
inline void record_caught_exception() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc &) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
    } catch (...) {
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
    }
}

/* For a no_throw() body after an SDK routine failed: an out-of-memory failure goes on as
 * std::bad_alloc, so that it is reported as such instead of being taken for an answer (no
 * match, no entry). */
inline void rethrow_out_of_memory() {
    if (TLIBCErrGet() == TLIBC_ERR_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
}

template <typename Result, typename Body> Result no_throw(Result failure, Body &&body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        record_caught_exception();
    }
    return failure;
}

template <typename Body> void no_throw(Body &&body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        record_caught_exception();
    }
}

} // namespace tarnsdk

#endif
