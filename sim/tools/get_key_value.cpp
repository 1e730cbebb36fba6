/* get_key_value FILE KEY: prints the value of KEY in a key=value settings file on one line.
   Exit status 0 when found, 1 when the key is absent or the file unreadable.

   Line rules of the appliance's settings files: a line starting with '#' or ';' is a comment;
   the first '=' splits key and value; both are trimmed of blanks (space, tab, CR, LF) and then
   of one pair of enclosing double quotes; the first line defining the key wins, and a line
   with nothing after its '=' (or no '=') defines no value. */
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: get_key_value FILE KEY\n", stderr);
        return 1;
    }
    const std::string_view key = argv[2];
    std::ifstream file(argv[1]);
    std::string line;
    while (!key.empty() && std::getline(file, line)) {
        if (line.starts_with('#') || line.starts_with(';')) {
            continue;
        }
        std::string_view text = line;
        std::size_t equals = text.find('=');
        if (trim(text.substr(0, equals)) != key) {
            continue;
        }
        if (equals == std::string_view::npos || equals + 1 == text.size()) {
            return 1;
        }
        std::cout << trim(text.substr(equals + 1)) << '\n';
        return std::cout.flush() ? 0 : 1;
    }
    return 1;
}
