// The network interface listing over a directory seeded the way sysfs lists interfaces.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../src/netif_list.h"
#include "section_test_support.h"
#include "tarnsdk/netif.h"
#include "temp_dir.h"

namespace {

using sectiontest::error_code;
using sectiontest::List;

/* The names after an earlier item, with the result first; the error code when it failed. */
std::vector<std::string> listing(const std::string &dir) {
    List list(TLIBCSzListAlloc(0));
    PTLIBSZLIST pList = list.release();
    TLIBCSzListPush(&pList, "earlier");
    int count = tarnsdk::netif_enum_at(dir.c_str(), &pList);
    list.reset(pList);
    if (count < 0) {
        return {error_code()};
    }
    std::vector<std::string> names = sectiontest::as_vector(list.get());
    names.insert(names.begin(), std::to_string(count));
    return names;
}

TEST(NetIfTest, ListsEveryInterfaceInByteOrder) {
    tarntest::TempDir sys;
    // sysfs shows interfaces as links to their device directories.
    std::filesystem::create_directory(sys.path() / "devices");
    for (const char *name : {"lo", "eth1", "eth0", "bond0", "wlan0"}) {
        std::filesystem::create_directory(sys.path() / "devices" / name);
    }
    std::filesystem::create_directory(sys.path() / "net");
    for (const char *name : {"lo", "eth1", "eth0", "bond0"}) {
        std::filesystem::create_directory_symlink(sys.path() / "devices" / name,
                                                  sys.path() / "net" / name);
    }
    EXPECT_EQ((std::vector<std::string>{"4", "earlier", "bond0", "eth0", "eth1", "lo"}),
              listing(sys.file("net")));
}

TEST(NetIfTest, EmptyAndMissingDirectories) {
    tarntest::TempDir sys;
    EXPECT_EQ((std::vector<std::string>{"0", "earlier"}), listing(sys.path().string()));
    EXPECT_EQ(std::vector<std::string>{"0x0900"}, listing(sys.file("missing")));
}

} // namespace
