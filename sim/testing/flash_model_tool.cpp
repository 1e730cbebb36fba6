/* Host-side set-up of a flash model appliance, for the demo:
     sim_flash_model install ROOT [ZIMAGE_SIZE RD_SIZE]
         writes the standard flash model (/dev/mtd0-5, FIS directory, flash layout) into ROOT;
     sim_flash_model package ROOT DIR UNIQUE BUILDNUMBER
         unpacks an update package for model UNIQUE into DIR of ROOT: VERSION (release 4.3),
         new "zImage" and "rd.bin" images filling three quarters of their partitions as the
         root's FIS directory gives them, and hda1.tgz;
     sim_flash_model fis ROOT [DEVICE]
         prints the FIS directory found on DEVICE (default /dev/mtd5).
   Sizes accept 0x prefixes. Exit status 0, or 1 with a message on standard error. */
#include "flash_model.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tarnsim::FisEntry;

constexpr const char *kDirectoryDevice = "/dev/mtd5";
/* Pattern numbers of the new images, apart from those of the installed ones (0 to 5). */
constexpr unsigned kNewImagePattern = 16;

std::uint32_t parse_size(const std::string &text) {
    std::size_t used = 0;
    unsigned long value = std::stoul(text, &used, 0);
    if (used != text.size() || value == 0 || value > 0xFFFFFFFFUL) {
        throw std::runtime_error("bad size: " + text);
    }
    return static_cast<std::uint32_t>(value);
}

void print_directory(const std::vector<FisEntry> &entries) {
    std::printf("%-16s %-10s %-10s %s\n", "name", "flash base", "size", "data length");
    for (const FisEntry &entry : entries) {
        std::printf("%-16s 0x%08X 0x%08X 0x%08X\n", entry.name.c_str(), entry.flashBase, entry.size,
                    entry.dataLength);
    }
}

const FisEntry &entry_named(const std::vector<FisEntry> &entries, const std::string &name) {
    for (const FisEntry &entry : entries) {
        if (entry.name == name) {
            return entry;
        }
    }
    throw std::runtime_error("no FIS entry " + name);
}

std::string version_text(const std::string &unique, const std::string &buildNumber) {
    return "unique=\"" + unique +
           "\"\nmajorversion=\"4\"\nminorversion=\"3\"\nbuildphase=\"0\"\n"
           "buildnumber=\"" +
           buildNumber +
           "\"\nextractsize=\"1000\"\npackageextractsize=\"100\"\nindexdbextractsize=\"10\"\n";
}

void build_demo_package(const tarnsim::SimRoot &root, const std::string &directory,
                        const std::string &unique, const std::string &buildNumber) {
    const std::vector<FisEntry> entries = tarnsim::read_fis_directory(root, kDirectoryDevice);
    tarnsim::PackageContents package;
    package.version = version_text(unique, buildNumber);
    unsigned pattern = kNewImagePattern;
    for (const auto &[file, partition] :
         {std::pair<std::string, std::string>{"zImage", "zImage"}, {"rd.bin", "rd.gz"}}) {
        package.images[file] =
            tarnsim::flash_image_bytes(pattern++, entry_named(entries, partition).size / 4 * 3);
    }
    package.system = {{"etc/motd", "release 4.3-" + buildNumber + "\n"}};
    tarnsim::build_package(root, directory, package);
}

int usage() {
    std::fprintf(stderr, "usage: sim_flash_model install ROOT [ZIMAGE_SIZE RD_SIZE]\n"
                         "       sim_flash_model package ROOT DIR UNIQUE BUILDNUMBER\n"
                         "       sim_flash_model fis ROOT [DEVICE]\n");
    return 1;
}

int run(const std::vector<std::string> &args) {
    if (args.size() < 2) {
        return usage();
    }
    const std::string &command = args[0];
    tarnsim::SimRoot root(args[1]);
    if (command == "install" && (args.size() == 2 || args.size() == 4)) {
        tarnsim::FlashModel model =
            args.size() == 4
                ? tarnsim::standard_flash_model(0x20000, parse_size(args[2]), parse_size(args[3]))
                : tarnsim::standard_flash_model();
        print_directory(tarnsim::install_flash_model(root, model));
        return 0;
    }
    if (command == "package" && args.size() == 5) {
        build_demo_package(root, args[2], args[3], args[4]);
        return 0;
    }
    if (command == "fis" && args.size() <= 3) {
        print_directory(
            tarnsim::read_fis_directory(root, args.size() == 3 ? args[2] : kDirectoryDevice));
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char **argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sim_flash_model: %s\n", error.what());
        return 1;
    }
}
