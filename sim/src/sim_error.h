/* The one failure type of the emulated appliance: the run cannot be set up safely. */
#ifndef TARNSIM_SIM_ERROR_H
#define TARNSIM_SIM_ERROR_H

#include <stdexcept>
#include <string>

namespace tarnsim {

/* Exit status of tarnsim when the appliance could not be set up (the command never ran). */
inline constexpr int kSetupFailedStatus = 125;

class SimError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/* Throws a SimError for a failed system call: "<what>: <strerror(errno)>". */
[[noreturn]] void throw_errno(const std::string &what);

} // namespace tarnsim

#endif
