/*
 * Turns the current errno into a SimError message and throws it.
 */
#include "sim_error.h"

#include <cerrno>
#include <cstring>

namespace tarnsim {

void throw_errno(const std::string &what) {
    throw SimError(what + ": " + std::strerror(errno));
}

} // namespace tarnsim
