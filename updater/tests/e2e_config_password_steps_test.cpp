// Stored passwords of the notification mail, the SMS gateway and the dynamic DNS accounts,
// through the real updater in configuration mode; the expected stored forms come from the
// cipher run inside the same appliance.
#include <algorithm>

#include "e2e_config_appliance.h"

namespace {

using e2e_config::kOldVersion;
using e2e_config::logged;

const char *const kProbe = "/usr/bin/crypt_probe";
const char *const kSmsConf = "/usr/tarn/etc/tarnsms.conf";
const char *const kDdnsConf = "/etc/ddns.conf";

class PasswordStep : public e2e_config::ConfigAppliance {
  protected:
    void SetUp() override {
        ConfigAppliance::SetUp();
        root_.install(tarnsim::build_dir() / "bin/crypt_probe", kProbe);
    }
    // Every probe call must exit 0. The last byte of the output, its newline, is cut off so the
    // value can be spliced straight into expected text; empty output is returned as it is.
    std::string probe(const std::vector<std::string> &args) {
        std::vector<std::string> argv{kProbe};
        argv.insert(argv.end(), args.begin(), args.end());
        tarnsim::RunResult r = root_.run(argv, {});
        EXPECT_EQ(r.status, 0);
        return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
    }
    // The stored form depends on the key in the appliance's current settings, so call this after
    // the settings that count are written.
    std::string stored(const std::string &clear) { return probe({"store", clear}); }
    std::string restored(const std::string &storedForm) { return probe({"restore", storedForm}); }
    /* The form releases from 2178 to 2204 stored. */
    std::string old_form(const std::string &clear) { return probe({"old-store", clear}); }
    // The old build decides which password steps the before_service_start run performs: 2178
    // starts before the clear-text step, 2205 at the re-store step, and 2206 past both.
    tarnsim::RunResult run_for_build(const std::string &build) {
        write_old_version(build);
        return run_config("before_service_start", kOldVersion);
    }
    // Writes the base info text plus the given lines over the whole file, so each call drops
    // anything an earlier call or run put there.
    void info_with(const std::string &lines) {
        root_.write("/etc/tarninfo.conf", std::string(e2e_config::kInfo) + lines);
    }
    std::string info() { return root_.read("/etc/tarninfo.conf"); }
    /* No clear text in the system log, the update log or any other file but its setting. */
    void expect_secret_nowhere(const tarnsim::RunResult &r, const std::string &secret) {
        for (const auto &record : r.syslog) {
            EXPECT_EQ(record.message.find(secret), std::string::npos) << record.message;
        }
        EXPECT_EQ(r.out.find(secret), std::string::npos);
        EXPECT_EQ(r.err.find(secret), std::string::npos);
        const std::string grep = "/bin/grep -rlF -e '" + secret + "' /etc /usr /var /tmp";
        tarnsim::RunResult found = root_.run({"/bin/sh", "-c", grep}, {});
        EXPECT_EQ(found.out, "") << "files holding the clear text";
    }
};

// The clear key must disappear entirely, so a search for "eventpass=" also proves it was not left
// beside the new one.
TEST_F(PasswordStep, MailPasswordFromBefore2178EndsInTheCurrentForm) {
    info_with("eventpass=\"Mail-Secret 42\"\n");
    tarnsim::RunResult r = run_for_build("2178");
    EXPECT_EQ(r.status, 0);
    const std::string text = info();
    EXPECT_EQ(text.find("eventpass="), std::string::npos);
    EXPECT_NE(text.find("eventpasscrypted=\"" + stored("Mail-Secret 42") + "\"\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(logged(r, R"(libconfigupdate\.cpp:\d+ update config for version: 2178)"));
    expect_secret_nowhere(r, "Mail-Secret 42");
}

TEST_F(PasswordStep, OldStoredFormsAreStoredAgainInTheCurrentForm) {
    // Four bytes: the old form carries the zero after the cipher text, the current one not.
    const std::string old = old_form("abcd");
    // Both forms are worked out by the probe inside the same appliance, so they use the cipher key
    // the updater will see.
    const std::string current = stored("abcd");
    ASSERT_NE(old, current);
    info_with("eventpasscrypted=\"" + old + "\"\n");
    // Two sections with the same old value: only the [tarnsms] password is converted, and the one
    // in [other] must stay in its old form.
    root_.write(kSmsConf, "[other]\n\tpasswd=\"" + old +
                              "\"\n[tarnsms]\n\tserver=\"clickatell\"\n\tuser=\"me\"\n"
                              "\tpasswd=\"" +
                              old + "\"\n");
    tarnsim::RunResult r = run_for_build("2205");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(info().find("eventpasscrypted=\"" + current + "\"\n"), std::string::npos) << info();
    // The section is written back whole in the line format of that file.
    EXPECT_EQ(root_.read(kSmsConf), "[other]\n\tpasswd=\"" + old +
                                        "\"\n[tarnsms]\n"
                                        "passwd=\"" +
                                        current + "\"\nserver=\"clickatell\"\nuser=\"me\"\n");
    // Proves the new stored form decodes to the original clear text, not just that it differs.
    EXPECT_EQ(restored(current), "abcd");
    // Build 2206 is past both steps.
    info_with("eventpasscrypted=\"" + old + "\"\n");
    EXPECT_EQ(run_for_build("2206").status, 0);
    EXPECT_NE(info().find("eventpasscrypted=\"" + old + "\"\n"), std::string::npos);
}

struct BadStoredCase {
    const char *value;
};

class PasswordBadStored : public PasswordStep,
                          public ::testing::WithParamInterface<BadStoredCase> {};

// Each value breaks a base64 rule: a character outside the alphabet, padding in the middle, a
// length that is not a multiple of four, or padding at the start. The run must exit with 255 and
// leave both files as they were. Exactly two decode failures and two failures of step 2205 are
// expected in the migration messages.
TEST_P(PasswordBadStored, ValueThatIsNotBase64FailsTheStepAndStays) {
    const std::string sms = std::string("[tarnsms]\n\tpasswd=\"") + GetParam().value + "\"\n";
    root_.write(kSmsConf, sms);
    info_with(std::string("eventpasscrypted=\"") + GetParam().value + "\"\n");
    tarnsim::RunResult r = run_for_build("2205");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(root_.read(kSmsConf), sms);
    EXPECT_NE(info().find(std::string("eventpasscrypted=\"") + GetParam().value + "\"\n"),
              std::string::npos);
    const std::vector<std::string> messages = e2e_config::migration_messages(r);
    auto count = [&](const std::string &message) {
        return std::count(messages.begin(), messages.end(), message);
    };
    EXPECT_EQ(count("updater_lib_password_steps TARNEncodingBase64Decode failed"), 2);
    EXPECT_EQ(count("libconfigupdate failed to exec 2205"), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordBadStored,
                         ::testing::Values(BadStoredCase{"abc!"}, BadStoredCase{"Zg==Zg=="},
                                           BadStoredCase{"Zm9"}, BadStoredCase{"=AAA"}));

// The SMS file must still hold exactly the text the fixture installed, so the step did not rewrite
// it.
TEST_F(PasswordStep, NoPasswordsMeansNothingWritten) {
    tarnsim::RunResult r = run_for_build("2178");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(info().find("eventpass"), std::string::npos);
    EXPECT_EQ(root_.read(kSmsConf), e2e_config::kSmsConfText);
}

TEST_F(PasswordStep, ClearTextWhoseFirstCipherByteIsZeroIsStoredEmptyByTheOldEncoder) {
    // The probe supplies a three-byte clear text whose cipher starts with a zero byte. The stored
    // value becomes empty, but the clear key is still removed.
    const std::string clear = probe({"zero-first"});
    ASSERT_EQ(clear.size(), 3U);
    info_with("eventpass=\"" + clear + "\"\n");
    tarnsim::RunResult r = run_for_build("2178");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(info().find("eventpass=\""), std::string::npos);
    EXPECT_NE(info().find("eventpasscrypted=\"\"\n"), std::string::npos) << info();
}

// 129 bytes is still converted, 130 is left in clear text, so the limit falls between the two.
TEST_F(PasswordStep, DynamicDnsPasswordsThatFitAreStoredOnceAndLongOnesStay) {
    const std::string fits(129, 'd');
    const std::string tooLong(130, 'e');
    root_.write(kDdnsConf, "[Tarnovel]\n\thostname=box.example\n\tpasswd=Dyn-Secret\n"
                           "[other]\n\tpasswd=" +
                               fits +
                               "\n"
                               "[long]\n\tpasswd=" +
                               tooLong +
                               "\n"
                               "[Tarnovel]\n\tpasswd=second\n"
                               "[none]\n\tuser=x\n");
    tarnsim::RunResult r = run_for_build("3798");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(root_.read(kDdnsConf),
              "[Tarnovel]\n\thostname=box.example\n\tpasswd=" + stored("Dyn-Secret") +
                  "\n"
                  "[other]\n\tpasswd=" +
                  stored(fits) +
                  "\n"
                  "[long]\n\tpasswd=" +
                  tooLong +
                  "\n"
                  // The section writer gives a repeated section the entries of the first one; its
                  // value is enciphered once all the same.
                  "[Tarnovel]\n\thostname=box.example\n\tpasswd=" +
                  stored("Dyn-Secret") +
                  "\n"
                  "[none]\n\tuser=x\n");
    expect_secret_nowhere(r, "Dyn-Secret");
}

// The default-key form is taken before the site key is written, and the site-key form after it.
// Their difference shows that the probe and the updater both read password_cipher_key from the
// settings.
TEST_F(PasswordStep, ASiteKeyChangesTheStoredFormAndEveryReaderUsesIt) {
    const std::string withDefaultKey = stored("Mail-Secret 42");
    info_with("password_cipher_key=\"Site-Key-012\"\neventpass=\"Mail-Secret 42\"\n");
    ASSERT_EQ(run_for_build("2178").status, 0);
    const std::string withSiteKey = stored("Mail-Secret 42");
    EXPECT_NE(withSiteKey, withDefaultKey);
    EXPECT_NE(info().find("eventpasscrypted=\"" + withSiteKey + "\"\n"), std::string::npos);
    EXPECT_EQ(restored(withSiteKey), "Mail-Secret 42");
}

} // namespace
