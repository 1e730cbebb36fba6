/* sfdisk -l -uS -N<n> /dev/<disk>: prints the line of partition n ("device start end sectors
   type") from the disk's fixture table "/.sim/disks/<disk>", whose lines read
   "<n> <device> <start> <end> <sectors> <type-hex>". Unknown disk or partition: no output,
   exit status 1. Nothing else of sfdisk is emulated. */
#include "sim_kernel_paths.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: sfdisk -l -uS -N<n> /dev/<disk>\n");
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    std::string partition;
    std::string disk;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "-l") {
            list = true;
        } else if (word == "-uS") {
            continue;
        } else if (word.starts_with("-N")) {
            partition = word.size() > 2 ? word.substr(2) : (i + 1 < argc ? argv[++i] : "");
        } else if (word.starts_with("/dev/")) {
            disk = word.substr(5);
        } else {
            return usage();
        }
    }
    if (!list || partition.empty() || disk.empty() || disk.find('/') != std::string::npos) {
        return usage();
    }
    std::ifstream table(std::string(tarnsim::kDiskTableDir) + "/" + disk);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::string number, device, start, end, sectors, type;
        if (words >> number >> device >> start >> end >> sectors >> type && number == partition) {
            std::printf("%s %s %s %s %s\n", device.c_str(), start.c_str(), end.c_str(),
                        sectors.c_str(), type.c_str());
            return 0;
        }
    }
    return 1;
}
