/* A fresh temporary directory for one test, removed with everything in it afterwards. */
#ifndef TARN_TEST_TEMP_DIR_H
#define TARN_TEST_TEMP_DIR_H

#include <filesystem>
#include <string>

namespace tarntest {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    /* Path of a name inside the directory, as a string for the C interfaces. */
    std::string file(const std::string &name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

/* Whole contents of a file; empty when it cannot be read. */
std::string read_file(const std::string &path);
/* Replaces a file's contents. */
void write_file(const std::string &path, const std::string &contents);

} // namespace tarntest

#endif
