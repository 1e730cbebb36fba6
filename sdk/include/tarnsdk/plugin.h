/* SDK plugins: hooks that other packages install to hear about changes. The plugins of a name
 * are the executable regular files in "/usr/tarn/plugins/<name>/". A run starts them one after
 * another in the byte order of their file names as "<file> <action> <phase>", without a shell,
 * from "/", with standard streams on "/dev/null" and an environment of PATH and the parameters
 * set before the run (NAME=value). A plugin ends with exit status 0 when it agrees. */
#ifndef TARNSDK_PLUGIN_H
#define TARNSDK_PLUGIN_H

#ifdef __cplusplus
extern "C" {
#endif

#define TLIBC_PLUGIN_DIR "/usr/tarn/plugins"

typedef struct TLIBPLUGIN TLIBPLUGIN, *PTLIBPLUGIN;

/* A run for the plugins of the name (no "/", not "." or ".."): null on failure (code 0x0D00
 * for a bad name, 0x0200 when out of memory). */
PTLIBPLUGIN TLIBCPluginInit(const char *szName);
/* Sets a parameter; names are upper-case letters, digits and "_". 0 or -1 (code 0x0D00). */
int TLIBCPluginParamSet(PTLIBPLUGIN pPlugin, const char *szKey, const char *szValue);
/* Runs every plugin of the name and waits for each: the number run (0 when the name has no
 * plugins), or -1 when one could not be started or did not end with status 0 (code 0x2A00),
 * after all were run. */
int TLIBCPluginRun(PTLIBPLUGIN pPlugin, const char *szAction, const char *szPhase);
/* Ends the run and frees it: 0, or -1 for null. */
int TLIBCPluginExit(PTLIBPLUGIN pPlugin);

#ifdef __cplusplus
}
#endif

#endif
