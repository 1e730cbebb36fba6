/* Argument validation shared by the SDK routines. */
#ifndef TARNSDK_ARG_CHECK_H
#define TARNSDK_ARG_CHECK_H

#include <cstdint>
#include <syslog.h>
#include <type_traits>

#include "tarnsdk/error.h"

namespace tarnsdk {

/* The offending value as the log line prints it: integers as they are, pointers by address. */
template <typename T> inline int arg_value(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<int>(reinterpret_cast<std::intptr_t>(value));
    } else {
        return static_cast<int>(value);
    }
}

} // namespace tarnsdk

/* Checks a condition on an argument. When it does not hold: logs the condition text with the
 * value, records the bad-parameter code at the caller's position and yields true.
 * Write null checks as "((void *)0) != name": that is the text the log carries. */
#define TLIBC_ARG_INVALID(cond, value)                                                             \
    (!(cond) ? (syslog(LOG_ERR, "%s:%d Invaild Argument (%s)=[%d]\n", __FILE_NAME__, __LINE__,     \
                       #cond, ::tarnsdk::arg_value(value)),                                        \
                TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER), true)                                      \
             : false)

#endif
