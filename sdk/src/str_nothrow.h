/* Keeps C++ allocation failures inside the SDK: routines that build temporary strings or
 * tables run their body through no_throw(), which turns std::bad_alloc into the
 * out-of-memory code and the routine's failure result. */
#ifndef TARNSDK_STR_NOTHROW_H
#define TARNSDK_STR_NOTHROW_H

#include <new>
#include <utility>

#include "tarnsdk/error.h"

namespace tarnsdk {

template <typename Result, typename Body> Result no_throw(Result failure, Body &&body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc &) {
        TLIBC_ERR_SET(TLIBC_ERR_OUT_OF_MEMORY);
    } catch (...) {
        TLIBC_ERR_SET(TLIBC_ERR_SYSTEM);
    }
    return failure;
}

} // namespace tarnsdk

#endif
