/*
 * Builds a simulated raw flash for appliance tests: a partition list is laid out back to back from
 * address 0, each partition becomes a regular file /dev/mtdN, and a RedBoot-style FIS directory
 * plus a text layout file describe it. install_flash_model computes every entry first and only
 * then writes the devices, because the directory partition must list all partitions, including
 * itself and any after it. The text helpers describe the same entries as layout lines and as a
 * /proc/mtd listing. read_fis_directory parses the directory bytes back into entries, and
 * build_package assembles an update package directory whose hda1.tgz is made with the host's tar.
 */
#include "flash_model.h"

#include "process_run.h"
#include "sim_kernel_paths.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tarnsim {
namespace {

namespace fs = std::filesystem;

// Each directory entry is 256 bytes; the name occupies the first 16, then little-endian words at
// offsets 16, 20, 24 and 32.
constexpr std::size_t kFisEntrySize = 256;
constexpr std::size_t kFisNameSize = 16;

// Writes value at offset at, low byte first; the string must already hold four bytes there.
void put_le32(std::string &bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Reads from the highest byte down, so bytes 78 56 34 12 give 0x12345678.
std::uint32_t get_le32(const std::string &bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Eight lower-case hex digits plus the terminating NUL fit the nine-byte buffer.
std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

} // namespace

FlashModel standard_flash_model(std::uint32_t eraseSize, std::uint32_t zImageSize,
                                std::uint32_t rdSize) {
    // The partition sizes must be multiples of eraseSize, or install_flash_model rejects the
    // model; with the defaults RedBoot is two blocks holding 0x30000 data bytes.
    return {eraseSize,
            {{"RedBoot", 2 * eraseSize, eraseSize + eraseSize / 2},
             {"zImage", zImageSize, zImageSize / 2},
             {"rd.gz", rdSize, rdSize / 2},
             {"vendor", eraseSize, eraseSize / 4},
             {"RedBoot Config", eraseSize, eraseSize / 8},
             {std::string(kFisDirectoryName), eraseSize, 0}}};
}

std::ostream &operator<<(std::ostream &out, const FisEntry &entry) {
    return out << "{" << entry.name << " base=0x" << hex8(entry.flashBase) << " size=0x"
               << hex8(entry.size) << " data=0x" << hex8(entry.dataLength) << "}";
}

// The remainder modulo 0xFF lies in 0..254, so no byte equals 0xFF; index 1 starts with byte 37
// and index 0 with byte 0.
std::string flash_image_bytes(unsigned index, std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        /* Never 0xFF at the start, so an image is told apart from erased flash. */
        bytes[i] = static_cast<char>((index * 37 + i * 7 + i / 251) % 0xFF);
    }
    return bytes;
}

std::string fis_entry_bytes(const std::vector<FisEntry> &entries) {
    std::string bytes(entries.size() * kFisEntrySize, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FisEntry &entry = entries[i];
        // Limiting names to 15 characters leaves at least one zero byte in the 16-byte name field.
        if (entry.name.size() >= kFisNameSize) {
            throw std::runtime_error("FIS name too long: " + entry.name);
        }
        std::size_t at = i * kFisEntrySize;
        std::copy(entry.name.begin(), entry.name.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at));
        put_le32(bytes, at + 16, entry.flashBase);
        // Offset 28 is left zero.
        put_le32(bytes, at + 20, entry.flashBase); /* memory base */
        put_le32(bytes, at + 24, entry.size);
        put_le32(bytes, at + 32, entry.dataLength);
    }
    return bytes;
}

std::string fis_directory_bytes(const std::vector<FisEntry> &entries, std::uint32_t size) {
    // Reserves room for one more entry after the real ones; the 0xFF padding fills it and marks
    // the end for read_fis_directory, e.g. the standard six entries need 7 * 256 bytes of a
    // 0x20000 partition.
    if ((entries.size() + 1) * kFisEntrySize > size) {
        throw std::runtime_error("FIS directory does not fit its partition");
    }
    std::string bytes = fis_entry_bytes(entries);
    bytes.resize(size, static_cast<char>(0xFF));
    return bytes;
}

std::string flash_layout_text(const std::vector<FisEntry> &entries, std::uint32_t eraseSize) {
    std::string layout;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FisEntry &entry = entries[i];
        layout += "mtd" + std::to_string(i) + " " + hex8(entry.flashBase) + " " + hex8(entry.size) +
                  " " + hex8(eraseSize) + " " + entry.name + "\n";
    }
    return layout;
}

std::string proc_mtd_text(const std::vector<FisEntry> &entries, std::uint32_t eraseSize) {
    std::string text = "dev:    size   erasesize  name\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += "mtd" + std::to_string(i) + ": " + hex8(entries[i].size) + " " + hex8(eraseSize) +
                " \"" + entries[i].name + "\"\n";
    }
    return text;
}

std::vector<FisEntry> install_flash_model(const SimRoot &root, const FlashModel &model) {
    std::vector<FisEntry> entries;
    std::uint32_t base = 0;
    for (std::size_t i = 0; i < model.partitions.size(); ++i) {
        const PartitionLayout &part = model.partitions[i];
        // A dataLength equal to size leaves no erased tail; dataLength 0 gives an all-0xFF
        // partition.
        if (part.size == 0 || part.size % model.eraseSize != 0 || part.dataLength > part.size) {
            throw std::runtime_error("bad flash partition " + part.name);
        }
        entries.push_back({part.name, base, part.size, part.dataLength});
        // With the defaults the bases come out as 0, 0x40000, 0x240000, 0x640000, 0x660000 and
        // 0x680000.
        base += part.size;
    }
    // Partition index i is written to /dev/mtd<i> and seeds its own byte pattern, so the images
    // differ per partition.
    for (std::size_t i = 0; i < model.partitions.size(); ++i) {
        const PartitionLayout &part = model.partitions[i];
        std::string contents;
        if (part.name == kFisDirectoryName) {
            contents = fis_directory_bytes(entries, part.size);
        } else {
            contents = flash_image_bytes(static_cast<unsigned>(i), part.dataLength);
            contents.resize(part.size, static_cast<char>(0xFF));
        }
        root.write("/dev/mtd" + std::to_string(i), contents);
    }
    root.write(kFlashLayoutPath, flash_layout_text(entries, model.eraseSize));
    return entries;
}

std::vector<FisEntry> read_fis_directory(const SimRoot &root, const std::string &device) {
    std::string bytes = root.read(device);
    std::vector<FisEntry> entries;
    // Stops at the first entry whose first byte is 0xFF or at the last whole 256-byte entry, so a
    // directory without a terminator is read to the end of the device.
    for (std::size_t at = 0;
         at + kFisEntrySize <= bytes.size() && static_cast<unsigned char>(bytes[at]) != 0xFF;
         at += kFisEntrySize) {
        // Reads up to the first NUL, or all 16 bytes if none; the memory base at offset 20 is not
        // read back.
        std::string name(bytes.data() + at, strnlen(bytes.data() + at, kFisNameSize));
        entries.push_back(
            {name, get_le32(bytes, at + 16), get_le32(bytes, at + 24), get_le32(bytes, at + 32)});
    }
    return entries;
}

std::string read_flash_layout(const SimRoot &root) {
    return root.read(kFlashLayoutPath);
}

void build_package(const SimRoot &root, const std::string &directory,
                   const PackageContents &contents) {
    root.write(directory + "/VERSION", contents.version);
    for (const auto &[name, bytes] : contents.images) {
        root.write(directory + "/" + name, bytes);
    }
    // The system files are staged inside the package directory itself, under .hda1, and archived
    // from there with xz compression.
    fs::path staging = root.host(directory + "/.hda1");
    for (const auto &[path, bytes] : contents.system) {
        fs::create_directories((staging / path).parent_path());
        std::ofstream(staging / path, std::ios::binary) << bytes;
    }
    // Creating the staging directory even when there are no system files still yields an archive.
    fs::create_directories(staging);
    ProcessResult tar = run_process(
        {"tar", "-C", staging.string(), "-cJf", root.host(directory + "/hda1.tgz").string(), "."});
    // The staging tree is removed before the status is checked, so a failed tar does not leave it
    // behind.
    fs::remove_all(staging);
    if (tar.status != 0) {
        throw std::runtime_error("cannot make hda1.tgz: " + tar.err);
    }
}

} // namespace tarnsim
