// The plugin runner: the executables of a plugin directory, started in name order.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "exec_sigchld.h"
#include "exec_wait.h"
#include "str_nothrow.h"
#include "tarnsdk/error.h"
#include "tarnsdk/plugin.h"
#include "unique_dir.h"

// The handle behind PTLIBPLUGIN. directory is fixed at init. params, kept sorted by key, become
// the environment of every plugin started by TLIBCPluginRun.
struct TLIBPLUGIN {
    std::string directory;
    std::map<std::string, std::string> params;
};

namespace {

// Only non-empty names made of upper-case letters, digits and '_' are accepted. "LOG_LEVEL2"
// passes; "log" and "A=B" fail, so no key can carry the '=' that splits "KEY=value".
bool is_param_name(const char *szKey) {
    return *szKey != '\0' &&
           std::strspn(szKey, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::strlen(szKey);
}

/* The executable regular files of the directory, sorted; none when it does not exist. */
std::vector<std::string> plugin_programs(const std::string &directory) {
    // A directory that cannot be opened yields no programs, so TLIBCPluginRun then runs nothing
    // and returns 0.
    std::vector<std::string> programs;
    tarnsdk::UniqueDir dir(opendir(directory.c_str()));
    if (!dir) {
        return programs;
    }
    while (const dirent *entry = readdir(dir.get())) {
        const std::string path = directory + "/" + entry->d_name;
        // Names starting with '.' are skipped, including "." and "..". stat follows links, so a
        // link to an executable regular file counts. access checks execute permission for the
        // calling process.
        struct stat status {};
        if (entry->d_name[0] != '.' && stat(path.c_str(), &status) == 0 &&
            S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0) {
            programs.push_back(path);
        }
    }
    // Every path shares the same prefix, so this is byte order of the names: "10-b" runs before
    // "2-a".
    std::sort(programs.begin(), programs.end());
    return programs;
}

/* Starts one plugin and waits for it: true when it ended with status 0. */
bool run_plugin(const std::string &program, const char *szAction, const char *szPhase,
                const std::vector<std::string> &environment) {
    // envp points into the strings of environment, which must stay alive until posix_spawn
    // returns.
    std::vector<char *> envp;
    for (const std::string &entry : environment) {
        envp.push_back(const_cast<char *>(entry.c_str()));
    }
    envp.push_back(nullptr);
    // Each plugin is called as "<program> <action> <phase>".
    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(szAction),
                    const_cast<char *>(szPhase), nullptr};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    // Descriptors 0, 1 and 2 are opened on "/dev/null": 0 read-only, 1 and 2 write-only. The
    // results of these additions are not checked.
    for (int fd = 0; fd < 3; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    // The plugin starts with "/" as its working directory, whatever the caller's is.
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    // The actions are released whether or not the spawn succeeded.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    // The wait is for this child only. Success needs both the reap and an exit status of 0.
    return tarnsdk::wait_child(child, &status) == child && tarnsdk::child_exit_status(status) == 0;
}

} // namespace

extern "C" {

// Rejecting '/', "." and ".." keeps the plugin directory exactly one level below TLIBC_PLUGIN_DIR.
PTLIBPLUGIN TLIBCPluginInit(const char *szName) {
    if (szName == nullptr || *szName == '\0' || std::strchr(szName, '/') != nullptr ||
        std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    return tarnsdk::no_throw<PTLIBPLUGIN>(nullptr, [&] {
        auto plugin = std::make_unique<TLIBPLUGIN>();
        plugin->directory = std::string(TLIBC_PLUGIN_DIR "/") + szName;
        // The caller owns the handle from here on and frees it with TLIBCPluginExit.
        return plugin.release();
    });
}

int TLIBCPluginParamSet(PTLIBPLUGIN pPlugin, const char *szKey, const char *szValue) {
    if (pPlugin == nullptr || szKey == nullptr || szValue == nullptr || !is_param_name(szKey)) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        // Setting a key again replaces its earlier value.
        pPlugin->params[szKey] = szValue;
        return 0;
    });
}

int TLIBCPluginRun(PTLIBPLUGIN pPlugin, const char *szAction, const char *szPhase) {
    if (pPlugin == nullptr || szAction == nullptr || szPhase == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        std::vector<std::string> environment;
        // Apart from the params, the plugins inherit only PATH from the caller's environment; it
        // comes first, followed by the params in key order.
        if (const char *path = std::getenv("PATH"); path != nullptr) {
            environment.push_back(std::string("PATH=") + path);
        }
        for (const auto &[key, value] : pPlugin->params) {
            environment.push_back(key + "=" + value);
        }
        // waitable stays alive across every spawn and wait in the loop below.
        const tarnsdk::SigchldScope waitable;
        int run = 0;
        bool failed = false;
        for (const std::string &program : plugin_programs(pPlugin->directory)) {
            // A failing plugin does not stop the rest, and failed stays true once any plugin has
            // failed.
            failed = !run_plugin(program, szAction, szPhase, environment) || failed;
            ++run;
        }
        if (failed) {
            TLIBC_ERR_SET(TLIBC_ERR_CHILD);
            return -1;
        }
        // The number of plugins run, 0 when there are none. If any plugin failed the result is -1,
        // even though the others ran.
        return run;
    });
}

int TLIBCPluginExit(PTLIBPLUGIN pPlugin) {
    if (pPlugin == nullptr) {
        TLIBC_ERR_SET(TLIBC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The handle must not be used after this.
    delete pPlugin;
    return 0;
}

} // extern "C"
