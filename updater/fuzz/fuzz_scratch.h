// A private folder for fuzz targets whose parser reads a file by name: each input is written to
// a file there before the parser runs. The folder goes when the process ends.
#ifndef UPDATER_FUZZ_SCRATCH_H
#define UPDATER_FUZZ_SCRATCH_H

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class FuzzScratch {
  public:
    FuzzScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnfuzz.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            abort();
        }
        dir_ = pattern;
    }
    ~FuzzScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    FuzzScratch(const FuzzScratch &) = delete;
    FuzzScratch &operator=(const FuzzScratch &) = delete;

    const std::filesystem::path &dir() const { return dir_; }

    // Replaces the file `name` in the folder with the bytes; its path.
    std::string write(const char *name, const uint8_t *data, size_t size) const {
        std::filesystem::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out) {
            abort();
        }
        return path.string();
    }

  private:
    std::filesystem::path dir_;
};

#endif
