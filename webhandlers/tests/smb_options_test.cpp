/*
 * Checks the SMB option mapping in both directions. options_to_json turns a section hash into page
 * fields, and apply_form updates a hash from a SmbForm, reporting Unchanged, Changed or Refused.
 * The Section helper builds a hash from a key/value map and reads it back, so each case can state
 * the section before and after as plain maps.
 */
#include "smb_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Options = std::map<std::string, std::string>;

// Wraps an OwnedHash filled from a map. contents() reads it back by walking the raw slot array,
// where each key and value is a byte offset from the start of the hash and key 0 marks an empty
// slot.
class Section {
  public:
    explicit Section(const Options &options) : hash_(smbadv::kHashSize) {
        for (const auto &[key, value] : options) {
            TLIBCSzHashSetValue(hash_.address(), key.c_str(), value.c_str());
        }
    }
    Options contents() const {
        Options out;
        const TLIBSZHASH *hash = hash_.get();
        for (uint32_t i = 0; i < hash->nSlots; ++i) {
            if (hash->slots[i].key != 0) {
                const char *base = reinterpret_cast<const char *>(hash);
                out[base + hash->slots[i].key] = base + hash->slots[i].value;
            }
        }
        return out;
    }
    smbadv::OwnedHash hash_;
};

// Mapping rules: log level "0" is false and other values such as "3" are true. "YES" counts for
// reset on zero vc, but follow symlinks is true only for lowercase "yes". dirsort is true when vfs
// objects contains that word, and veto files is passed through as text.
TEST(SmbOptionsLoad, TableOfStoredValues) {
    struct Case {
        Options stored;
        const char *field;
        Json::Value expected;
    };
    const Case cases[] = {
        {{{"log level", "0"}}, "loglevel", false},
        {{{"log level", "3"}}, "loglevel", true},
        {{{"reset on zero vc", "YES"}}, "reset_on_zero_vc", true},
        {{{"follow symlinks", "YES"}}, "symlink", false},
        {{{"follow symlinks", "yes"}}, "symlink", true},
        {{{"vfs objects", "acl_xattr dirsort"}}, "dirsort", true},
        {{{"vfs objects", "acl_xattr"}}, "dirsort", false},
        {{{"veto files", "/.DS_Store/"}}, "vetofile", "/.DS_Store/"},
        {{{"wide links", "yes"}}, "widelink", true},
    };
    for (const Case &c : cases) {
        Section section(c.stored);
        const Json::Value data = smbadv::options_to_json(section.hash_.get());
        EXPECT_EQ(data[c.field], c.expected) << c.field;
    }
}

// Without a section every field gets its default, and reset_on_zero_vc and runsamba are omitted
// entirely.
TEST(SmbOptionsLoad, DefaultsWithoutSection) {
    const Json::Value data = smbadv::options_to_json(nullptr);
    EXPECT_EQ(data["loglevel"], false);
    EXPECT_EQ(data["vetofile"], "");
    EXPECT_FALSE(data.isMember("reset_on_zero_vc"));
    EXPECT_FALSE(data.isMember("runsamba"));
}

// One apply case: the stored section, the submitted form, the expected outcome and the section
// afterwards.
struct ApplyCase {
    const char *name;
    Options stored;
    smbadv::SmbForm form;
    smbadv::FormApply result;
    Options after;
};

class SmbOptionsApply : public testing::TestWithParam<ApplyCase> {};

TEST_P(SmbOptionsApply, ChangesTheSection) {
    const ApplyCase &c = GetParam();
    Section section(c.stored);
    EXPECT_EQ(smbadv::apply_form(section.hash_.address(), c.form), c.result);
    EXPECT_EQ(section.contents(), c.after);
}

// Builds a form with only loglevel, widelink and dirsort set; every other field keeps its SmbForm
// default.
smbadv::SmbForm form_with(std::optional<std::string> loglevel, bool widelink = false,
                          bool dirsort = false) {
    smbadv::SmbForm form;
    form.loglevel = std::move(loglevel);
    form.widelink = widelink;
    form.dirsort = dirsort;
    return form;
}

// Equal values give Unchanged, but vfs objects always counts as Changed. Turning dirsort off
// removes vfs objects entirely, and an absent widelink removes both link keys while keeping the
// unrelated "x". An absent loglevel removes its key, and "YES" is rewritten to "yes". Values
// containing LF, CR, a trailing blank or quotes are Refused and leave the section untouched.
INSTANTIATE_TEST_SUITE_P(
    Forms, SmbOptionsApply,
    testing::Values(
        ApplyCase{"same_values_unchanged",
                  {{"log level", "2"}, {"wide links", "yes"}, {"allow insecure widelinks", "yes"}},
                  form_with("2", true),
                  smbadv::FormApply::Unchanged,
                  {{"log level", "2"}, {"wide links", "yes"}, {"allow insecure widelinks", "yes"}}},
        ApplyCase{"vfs_objects_always_changes",
                  {{"vfs objects", "dirsort"}},
                  form_with(std::nullopt, false, true),
                  smbadv::FormApply::Changed,
                  {{"vfs objects", "dirsort"}}},
        ApplyCase{"vfs_objects_off_removes",
                  {{"vfs objects", "acl_xattr dirsort"}},
                  form_with(std::nullopt),
                  smbadv::FormApply::Changed,
                  {}},
        ApplyCase{"widelink_absent_removes_both",
                  {{"wide links", "yes"}, {"allow insecure widelinks", "yes"}, {"x", "1"}},
                  form_with(std::nullopt),
                  smbadv::FormApply::Changed,
                  {{"x", "1"}}},
        ApplyCase{"loglevel_absent_removes",
                  {{"log level", "0"}},
                  form_with(std::nullopt),
                  smbadv::FormApply::Changed,
                  {}},
        ApplyCase{"capital_yes_rewritten",
                  {{"wide links", "YES"}, {"allow insecure widelinks", "yes"}},
                  form_with(std::nullopt, true),
                  smbadv::FormApply::Changed,
                  {{"wide links", "yes"}, {"allow insecure widelinks", "yes"}}},
        ApplyCase{"line_feed_refused",
                  {{"log level", "1"}},
                  form_with("1\nsecurity = share"),
                  smbadv::FormApply::Refused,
                  {{"log level", "1"}}},
        ApplyCase{"carriage_return_refused", {}, form_with("1\r"), smbadv::FormApply::Refused, {}},
        ApplyCase{"trailing_blank_refused", {}, form_with("1 "), smbadv::FormApply::Refused, {}},
        ApplyCase{"quoted_refused", {}, form_with("\"1\""), smbadv::FormApply::Refused, {}}),
    [](const testing::TestParamInfo<ApplyCase> &param) { return std::string(param.param.name); });

} // namespace
