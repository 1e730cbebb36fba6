// Sectioned files of any content: one section operation on the file, then everything is read
// back. Nothing may crash, and no line outside the edited section may be lost or changed.
// Input: byte 0 picks the operation, byte 1 the section, the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tarnsdk/section.h"

namespace {

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__);                 \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

/* One directory for the whole run, removed at exit. */
class WorkDir {
  public:
    WorkDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "section-fuzz-XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~WorkDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file() const { return (path_ / "conf").string(); }
    size_t entries() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_),
                                                 std::filesystem::directory_iterator()));
    }

  private:
    std::filesystem::path path_;
};

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::string &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/* --- An independent model of where a section lies when it is rewritten. --- */

std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

/* What the line rules see: the line up to its first NUL, without trailing blanks. */
std::string_view seen(const std::string &line) {
    std::string_view text(line.c_str());
    while (!text.empty() &&
           std::string_view(" \t\n\v\f\r").find(text.back()) != std::string_view::npos) {
        text.remove_suffix(1);
    }
    return text;
}

bool header(const std::string &line) {
    std::string_view text = seen(line);
    return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

bool header_of(const std::string &line, std::string_view name) {
    std::string_view text = seen(line);
    return header(line) && text.substr(1, text.size() - 2) == name;
}

bool comment(const std::string &line) {
    return !line.empty() && (line[0] == '#' || line[0] == ';');
}

/* The lines of the file that do not belong to any occurrence of the section; with
 * keepComments, also the comment lines inside it (a removal leaves them in place). */
std::vector<std::string> outside_lines(const std::string &text, std::string_view name,
                                       bool keepComments = false) {
    std::vector<std::string> outside;
    bool inside = false;
    for (const std::string &line : split_lines(text)) {
        if (header_of(line, name)) {
            inside = true;
            continue;
        }
        if (inside && header(line)) {
            inside = false;
        }
        if (!inside || (keepComments && comment(line))) {
            outside.push_back(line);
        }
    }
    return outside;
}

/* --- The operations. --- */

struct HashOwner {
    PTLIBSZHASH hash = TLIBCSzHashAlloc(1024);
    ~HashOwner() { TLIBCSzHashFree(hash); }
};

struct ListOwner {
    PTLIBSZLIST list = TLIBCSzListAlloc(512);
    ~ListOwner() { TLIBCSzListFree(list); }
};

/* A section of the file picked by the selector, or a fixed name. */
std::string pick_section(const std::string &path, uint8_t selector) {
    ListOwner names;
    int count = TLIBCFileEnumSection(path.c_str(), &names.list);
    if ((selector & 0x80) != 0 || count <= 0) {
        return "global";
    }
    return TLIBCSzListGet(names.list, selector % count);
}

bool any_header_of(const std::string &text, std::string_view name) {
    for (const std::string &line : split_lines(text)) {
        if (header_of(line, name)) {
            return true;
        }
    }
    return false;
}

/* Everything readable is read; only crashes and leaks matter here. */
void read_everything(const std::string &path, const std::string &name) {
    HashOwner hash;
    TLIBCFileGetSection(path.c_str(), name.c_str(), &hash.hash);
    char value[16];
    TLIBCFileGetSectionValue(path.c_str(), name.c_str(), "k", value, sizeof(value));
    ListOwner names;
    TLIBCFileEnumSection(path.c_str(), &names.list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static WorkDir work;
    if (size < 2) {
        return 0;
    }
    const std::string path = work.file();
    const std::string before(reinterpret_cast<const char *>(data) + 2, size - 2);
    write_all(path, before);
    const std::string name = pick_section(path, data[1]);
    const char *newName = "renamed\x01";
    HashOwner entries;
    TLIBCSzHashSetValue(&entries.hash, "k", "v");
    TLIBCSzHashSetValue(&entries.hash, "a", "1");

    const int operation = data[0] % 5;
    int result = -1;
    std::string written = name; // the name the section has afterwards
    switch (operation) {
    case 0:
        result = TLIBCFileSetSectionValue(path.c_str(), name.c_str(), "k", "v", "\t%s=%s\n");
        result = result == 0 ? 1 : -1;
        break;
    case 1:
        result = TLIBCFileSetSection(path.c_str(), name.c_str(), nullptr, entries.hash, nullptr);
        break;
    case 2:
        if (any_header_of(before, newName)) {
            return 0; // the renamed section would mix with one that is there already
        }
        written = newName;
        result =
            TLIBCFileSetSection(path.c_str(), name.c_str(), newName, entries.hash, "    %s=%s\n");
        break;
    case 3:
        result = TLIBCFileRemoveSection(path.c_str(), name.c_str());
        break;
    case 4:
        result = TLIBCFileAddSection(path.c_str(), name.c_str(), entries.hash, nullptr);
        break;
    }
    const std::string after = read_all(path);
    FUZZ_CHECK(work.entries() == 1); // no temporary file left behind

    if (operation == 4) {
        // Appending never touches what was there; "a" and "k" lie in this slot order.
        const bool lineEnd = !before.empty() && before.back() == '\n';
        const std::string added = (lineEnd ? "" : "\n") + ("[" + name + "]\na=1\nk=v\n");
        FUZZ_CHECK(result == 1 ? after == before + added : after == before);
        FUZZ_CHECK(result != 0 || any_header_of(before, name));
    } else if (result != 1) {
        FUZZ_CHECK(after == before);
    } else if (operation == 3) {
        // Exactly the section's header and entries are gone.
        FUZZ_CHECK(split_lines(after) == outside_lines(before, name, true));
    } else {
        FUZZ_CHECK(outside_lines(before, name) == outside_lines(after, written));
        char value[4] = {};
        FUZZ_CHECK(TLIBCFileGetSectionValue(path.c_str(), written.c_str(), "k", value,
                                            sizeof(value)) == 0);
        FUZZ_CHECK(std::string_view(value) == "v");
    }
    read_everything(path, written);
    return 0;
}
