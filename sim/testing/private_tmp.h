/* A fresh tmpfs on /tmp for tests that exercise the appliance's fixed paths under it. */
#ifndef TARNSIM_PRIVATE_TMP_H
#define TARNSIM_PRIVATE_TMP_H

namespace tarnsim {

/* Mounts a tmpfs with the given options on /tmp, in the caller's private mount namespace. A
 * checkout (or build) that lives under /tmp itself stays reachable: the top folder holding the
 * working directory is bound back at the same path. Returns false when a step fails. */
bool MountPrivateTmp(const char *options);

} // namespace tarnsim

#endif
