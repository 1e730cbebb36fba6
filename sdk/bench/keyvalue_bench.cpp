// TLIBCFileGetKeyValue for the last key of a 2000-line settings file, against a plain fgets
// scan that finds the same key in the same file.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tarnsdk/file.h"

namespace {

constexpr int kLines = 2000;
constexpr char kLastKey[] = "key1999";

/* A settings file of kLines lines like the appliance's (some comments, quoted values). */
class SettingsFile {
  public:
    SettingsFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir_ = pattern;
        path_ = dir_ + "/tarninfo.conf";
        FILE *out = std::fopen(path_.c_str(), "w");
        for (int i = 0; i < kLines; ++i) {
            if (i % 50 == 0) {
                std::fprintf(out, "# section %d\n", i / 50);
            } else {
                std::fprintf(out, "key%04d=\"value of setting %d\"\n", i, i);
            }
        }
        std::fprintf(out, "%s=\"value of the last setting\"\n", kLastKey);
        std::fclose(out);
    }
    ~SettingsFile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const char *path() const { return path_.c_str(); }

  private:
    std::string dir_;
    std::string path_;
};

const SettingsFile &settings() {
    static const SettingsFile file;
    return file;
}

void BM_GetKeyValueLastKey(benchmark::State &state) {
    char value[64];
    for (auto _ : state) {
        int result = TLIBCFileGetKeyValue(settings().path(), kLastKey, value, sizeof(value), 0);
        if (result <= 0) {
            state.SkipWithError("key not found");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_GetKeyValueLastKey)->Unit(benchmark::kMicrosecond);

/* Baseline: open, fgets every line, compare the "key=" prefix, copy the rest, close. */
void BM_GetKeyValueLastKey_Baseline(benchmark::State &state) {
    const std::string prefix = std::string(kLastKey) + "=";
    char value[64];
    for (auto _ : state) {
        FILE *in = std::fopen(settings().path(), "re");
        char line[1024];
        bool found = false;
        while (std::fgets(line, sizeof(line), in) != nullptr) {
            if (std::strncmp(line, prefix.c_str(), prefix.size()) == 0) {
                std::snprintf(value, sizeof(value), "%s", line + prefix.size());
                found = true;
                break;
            }
        }
        std::fclose(in);
        if (!found) {
            state.SkipWithError("key not found");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_GetKeyValueLastKey_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
