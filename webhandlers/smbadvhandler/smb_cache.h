/* The SMB server's cache databases, cleared on request so it rebuilds them. */
#ifndef TARN_SMBADV_SMB_CACHE_H
#define TARN_SMBADV_SMB_CACHE_H

namespace smbadv {

/* Deletes every cache database and its ".bkp" copy that exists. */
void clear_smb_caches();

} // namespace smbadv

#endif
