/* The appliance's standard tools: a static BusyBox with its applet links. */
#ifndef TARNSIM_BUSYBOX_INSTALL_H
#define TARNSIM_BUSYBOX_INSTALL_H

namespace tarnsim {

/* Copies the host's static BusyBox to /bin/busybox and links its applets into /bin, /sbin,
   /usr/bin and /usr/sbin, never replacing a file that is already there and leaving out the
   applets of the appliance tools. Throws SimError. */
void install_busybox(int rootFd);

} // namespace tarnsim

#endif
