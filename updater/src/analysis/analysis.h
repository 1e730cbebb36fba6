/* Phase A of an update: may this package be installed here, and is there room for it? */
#ifndef UPDATER_ANALYSIS_H
#define UPDATER_ANALYSIS_H

#include "version_check.h"

extern "C" {
/* Version gate, model check and both space checks; fills the package record. Returns 0 or the
 * run's result code. */
int UPDTAnalyze(int networkInstall, UPDTPatchVersion *pPatch);
/* 1 when the system partition holds extractSize KiB plus 10240 KiB of slack, else 0. */
int UPDTCheckSysPartition(long long extractSize);
/* 0 when an internal volume (or only external ones) can take the packages, else 16. */
int CheckPackageSize(long long packageExtractSize);
}

#endif
