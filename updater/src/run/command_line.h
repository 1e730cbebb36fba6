/* The updater's command line: help, options and the choice of mode. */
#ifndef UPDATER_COMMAND_LINE_H
#define UPDATER_COMMAND_LINE_H

#include <cstdio>

enum class UpdtMode { Update, DiskCheck, Config };

struct UpdtOptions {
    UpdtMode mode = UpdtMode::Update;
    bool repair = false;
    bool decompress = false;
    char szEvent[64] = "";
    char szVersionFile[128] = "";
};

enum class UpdtParseOutcome { Run, Help, Invalid };

/* Applies the options in command-line order to the run settings and to the options record.
 * Logs an invalid option. */
UpdtParseOutcome UPDTParseOptions(int argc, char **argv, UpdtOptions *pOptions);
/* Prints the banner and the usage lines. */
void UPDTPrintUsage(FILE *out);

#endif
