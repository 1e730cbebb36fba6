// Sources of the account and group lines of the name-service switch file.
#include "tarnsdk/nsswitch.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "arg_check.h"
#include "file_rewrite.h"
#include "str_nothrow.h"
#include "tarnsdk/error.h"

namespace {

// Only these three databases get the source; a line for any other key, such as "hosts", is copied
// through unchanged.
constexpr const char *kDatabases[] = {"passwd", "shadow", "group"};

// Splits on runs of whitespace, so leading, trailing and repeated blanks give no empty words: "
// files   ldap " becomes {"files", "ldap"}.
std::vector<std::string> words_of(const std::string &text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

/* The database the line configures when it is one of the account lines, else empty. */
std::string account_database(const std::string &line) {
    // A line without a colon, or one whose first byte is '#', configures nothing.
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.starts_with("#")) {
        return "";
    }
    // The key is trimmed of blanks and tabs on both sides. For "  passwd :files", first is 2,
    // colon is 9 and last is 7, giving "passwd". For ": files", first equals colon and the result
    // is empty.
    const size_t first = line.find_first_not_of(" \t");
    const size_t last = line.find_last_not_of(" \t", colon - 1);
    if (first >= colon || last == std::string::npos) {
        return "";
    }
    const std::string key = line.substr(first, last + 1 - first);
    return std::find(std::begin(kDatabases), std::end(kDatabases), key) != std::end(kDatabases)
               ? key
               : "";
}

/* The line with the source on, or the line itself when it lists the source already. */
std::string with_source(const std::string &line, const std::string &database,
                        const std::string &source) {
    // Only the words after the first colon are sources. A changed line is rebuilt from the bare
    // database name, so "passwd :files" comes back as "passwd: files ...".
    std::vector<std::string> sources = words_of(line.substr(line.find(':') + 1));
    // Returning the line as it was lets the caller see that nothing changed.
    if (std::find(sources.begin(), sources.end(), source) != sources.end()) {
        return line;
    }
    // The domain's accounts are asked for before the directory's: "ldap" moves behind.
    auto ldap = std::find(sources.begin(), sources.end(), "ldap");
    // Example with "winbind" on "passwd: files ldap": ldap is removed and winbind appended, then
    // ldap is put back last, giving "passwd: files winbind ldap". Only the first "ldap" moves. Any
    // other source is simply appended.
    const bool moveLdap = source == "winbind" && ldap != sources.end();
    if (moveLdap) {
        sources.erase(ldap);
    }
    sources.push_back(source);
    if (moveLdap) {
        sources.emplace_back("ldap");
    }
    // Words are joined with single spaces, so tabs and extra blanks in an edited line are lost.
    std::string rebuilt = database + ":";
    for (const std::string &word : sources) {
        rebuilt += " " + word;
    }
    return rebuilt;
}

} // namespace

extern "C" int TARNNsswitchSourceEnable(const char *szFile, const char *szSource) {
    // An empty source is refused just like a null one.
    if (TLIBC_ARG_INVALID(((void *)0) != szFile, szFile) ||
        TLIBC_ARG_INVALID(((void *)0) != szSource && szSource[0] != '\0', szSource)) {
        return -1;
    }
    return tarnsdk::no_throw(-1, [&] {
        std::ifstream input(szFile);
        if (!input.is_open()) {
            TLIBC_ERR_SET(TLIBC_ERR_OPEN);
            return -1;
        }
        std::string contents;
        bool changed = false;
        // Every line is kept and ends in "\n", so a rewritten file gains a final newline even if
        // it had none.
        for (std::string line; std::getline(input, line);) {
            const std::string database = account_database(line);
            if (!database.empty()) {
                std::string edited = with_source(line, database, szSource);
                // Once set, changed stays true; it only records whether any account line differs.
                changed = changed || edited != line;
                line = edited;
            }
            contents += line + "\n";
        }
        // Running out of lines ends the loop normally; only bad() marks a real read error.
        if (input.bad()) {
            TLIBC_ERR_SET(TLIBC_ERR_READ);
            return -1;
        }
        // With no change, including a file that has no account lines, the file is left untouched
        // and 0 is returned.
        if (!changed) {
            return 0;
        }
        const std::string temp = std::string(szFile) + ".tmp";
        return tarnsdk::replace_through_named_temp(temp.c_str(), szFile, contents) ? 0 : -1;
    });
}
