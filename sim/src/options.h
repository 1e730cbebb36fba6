/* Command line of tarnsim: what appliance to build around the command and what to run in it. */
#ifndef TARNSIM_OPTIONS_H
#define TARNSIM_OPTIONS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnsim {

struct VolumeOptions {
    std::string path;    /* appliance path, e.g. "/volume1" */
    std::uint64_t bytes; /* tmpfs size */
};

struct ImageOptions {
    std::string device; /* appliance device name, e.g. "/dev/md0" */
    std::string file;   /* host image file */
};

struct ProcEntry {
    std::string relative; /* below /proc, e.g. "sys/kernel/tarn_dyn_module" */
    std::string text;
};

struct BindOptions {
    std::string host;
    std::string path; /* appliance path */
    bool readOnly;
};

struct SimOptions {
    std::string root;
    std::string syslog; /* empty: beside the root */
    std::string cwd = "/";
    std::vector<VolumeOptions> volumes;
    std::vector<ImageOptions> images;
    std::vector<ProcEntry> procEntries;
    std::vector<BindOptions> binds;
    std::vector<std::string> env; /* NAME=VALUE */
    std::vector<std::string> command;
};

inline constexpr std::string_view kUsage =
    "usage: tarnsim --root DIR [--syslog FILE] [--volume PATH:SIZE]... [--image DEV:FILE]...\n"
    "               [--proc REL=TEXT]... [--bind HOSTPATH:PATH[:ro]]... [--cwd PATH]\n"
    "               [--env NAME=VALUE]... -- COMMAND [ARG...]\n";

/* Parses the arguments after the program name; throws SimError naming the bad option. */
SimOptions parse_options(const std::vector<std::string> &args);

/* A size with an optional suffix k, M or G (powers of 1024); throws SimError when malformed. */
std::uint64_t parse_size(std::string_view text);

} // namespace tarnsim

#endif
