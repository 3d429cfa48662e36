// The pieces of the audit and of hashed passwords that stand alone: how a value is written in
// a log line (nothing in it can end the line or pass for another pair), and which typed texts
// a "#password" line opens, as a plain password or as a crypt(3) hash.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/audit.h"
#include "commands/prompts.h"
#include "platform/pam.h"
#include "platform/passwords.h"

namespace {

TEST(AuditValue, PlainTextBareAnythingElseQuotedWithControlBytesEscaped) {
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"alice", "alice"},
        {"/dev/pts/3", "/dev/pts/3"},
        {"Main Menu", "\"Main Menu\""},
        {"", "\"\""},
        {"a=b", "\"a=b\""},
        {"Esc\x1b[2Jape", "\"Esc\\x1b[2Jape\""},
        {"two\nlines", "\"two\\x0alines\""},
        {"cr\rtab\tdel\x7f", "\"cr\\x0dtab\\x09del\\x7f\""},
        {"say \"x\" \\ y", "\"say \\x22x\\x22 \\x5c y\""},
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},                   // UTF-8 kept as it is
        {"c1\xc2\x9b" "31m", "\"c1\\xc2\\x9b31m\""},      // U+009B, a control in UTF-8
        {"cp437 \x82t\xe9", "\"cp437 \\x82t\\xe9\""},     // bytes that are no UTF-8
        {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
    };
    for (const auto& c : cases) {
        const std::string written = commands::audit_value(c.value);
        EXPECT_EQ(written, c.written) << c.value;
        for (char b : written) EXPECT_FALSE(uint8_t(b) < 0x20 || b == 0x7f) << c.value;
    }
}

// Hashes made for "Right Horse 7", one of each method a site is likely to paste.
constexpr const char* yescrypt = "$y$j9T$Mq1X0tqY8zCkQqZb5nE4u/$5trmYemMHxSEKlzrgQzlUCQe9lUBQIt9LuB7hrIq1I0";
constexpr const char* sha512 =
    "$6$saltsaltsalt1234$SVp5e9YqOIyWn3IQ.lXw0JUcMXKivEORw7aGLK9De7Zv/3O9.gyrNVX4Q0efEXEzwI1pdGXp."
    "mzdKxmdLnFvr.";
constexpr const char* bcrypt = "$2b$05$abcdefghijklmnopqrstuunF.2wLsl4CvWUclK03EEP6im9zFS8La";
constexpr const char* sha256_rounds = "$5$rounds=1000$shortsalt$4Ggq0HOKfkFi987gimGZw7ul5KT2dEJNS.l0r57.LI0";

TEST(PasswordLine, HashesOpenOnlyForTheirPasswordAndUnreadableOnesForNothing) {
    const struct {
        std::string expected;  // the text after "#password "
        std::string typed;
        bool opens;
        bool readable;  // libxcrypt can read it (plain passwords: yes)
    } cases[] = {
        {yescrypt, "Right Horse 7", true, true},
        {yescrypt, "right horse 7", false, true},  // a hash keeps the letter case
        {yescrypt, "Right Horse", false, true},
        {sha512, "Right Horse 7", true, true},
        {sha512, "Wrong Horse 7", false, true},
        {bcrypt, "Right Horse 7", true, true},
        {bcrypt, "", false, true},
        {sha256_rounds, "Right Horse 7", true, true},
        {std::string(yescrypt) + "  ", "Right Horse 7", true, true},  // trailing blanks dropped
        // Malformed: cut short, an unknown method, a bad salt, garbage after the method.
        {std::string(sha512).substr(0, 40), "Right Horse 7", false, false},
        {"$zz$abc$def", "Right Horse 7", false, false},
        {"$2b$05$!!!!", "", false, false},
        {"$y$garbage", "Right Horse 7", false, false},
        // Plain passwords: compared ignoring the case of a-z, a '$' alone makes no hash.
        {"Open Sesame", "OPEN SESAME", true, true},
        {"Open Sesame", "Open Sesam", false, true},
        {"$ecret", "$ECRET", true, true},
        {"cost $5", "COST $5", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected + " / " + c.typed);
        EXPECT_EQ(commands::password_matches(c.expected, c.typed), c.opens);
        const std::string_view hash = commands::password_hash_of(c.expected);
        EXPECT_EQ(hash.empty() || platform::readable_password_hash(hash), c.readable);
    }
}

TEST(PasswordLine, AMadeHashIsYescryptWithAFreshSaltAndOpensForItsPassword) {
    const std::string a = platform::make_password_hash("Kiosk pass 5");
    const std::string b = platform::make_password_hash("Kiosk pass 5");
    EXPECT_EQ(a.rfind("$y$", 0), 0u) << a;
    EXPECT_NE(a, b);  // a salt of its own each time
    EXPECT_TRUE(platform::is_password_hash(a));
    EXPECT_TRUE(commands::password_matches(a, "Kiosk pass 5"));
    EXPECT_FALSE(commands::password_matches(a, "Kiosk pass 6"));
}

}  // namespace

namespace {

// "$pam$…" names a PAM service, never a password or a hash; any other text keeps its meaning.
TEST(PasswordLine, PamLinesNameTheirServiceAndNothingElseDoes) {
    const struct {
        std::string expected;
        std::optional<std::string> service;  // none: a password or a hash
    } cases[] = {
        {"$pam$", "corvalis"},
        {"$pam$  ", "corvalis"},
        {"$pam$sshd", "sshd"},
        {"$pam$corvalis-kiosk \t", "corvalis-kiosk"},
        {"$pam$../etc/shadow", "../etc/shadow"},  // as written: --check and the check refuse it
        {"pam", std::nullopt},
        {"$PAM$", std::nullopt},
        {" $pam$", std::nullopt},
        {"$pa$x", std::nullopt},
        {"$y$j9T$abc", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto service = commands::pam_service_of(c.expected);
        EXPECT_EQ(service ? std::optional<std::string>(std::string(*service)) : std::nullopt, c.service);
        if (c.service) {
            EXPECT_TRUE(commands::password_hash_of(c.expected).empty());
        }
    }
}

TEST(PasswordLine, OnlyPlainNamesGoToPamAsServices) {
    for (const char* good : {"corvalis", "sshd", "common-auth", "a.b_c-d", "X9"})
        EXPECT_TRUE(platform::usable_pam_service(good)) << good;
    EXPECT_TRUE(platform::usable_pam_service(std::string(64, 's')));
    for (const char* bad : {"", ".hidden", "..", "a/b", "/etc/pam.d/sshd", "a b", "tab\there", "semi;colon",
                            "\xc3\xa9t\xc3\xa9"})
        EXPECT_FALSE(platform::usable_pam_service(bad)) << bad;
    EXPECT_FALSE(platform::usable_pam_service(std::string(65, 's')));
}

// A PAM check's lines name their method; the script's own password's lines stay as they were.
TEST(AuditLine, APamCheckSaysSo) {
    commands::reset_audit();
    commands::audit_run_started(nullptr, nullptr, -1);
    commands::audit_password_accepted();
    EXPECT_NE(commands::audit_line(commands::Action::HANDOFF).find(" password=accepted"), std::string::npos);
    EXPECT_EQ(commands::audit_line(commands::Action::HANDOFF).find("method="), std::string::npos);
    EXPECT_EQ(commands::audit_line(commands::Action::PASSWORD_REFUSED).find("method="), std::string::npos);

    commands::audit_run_started(nullptr, nullptr, -1);
    commands::audit_password_method(commands::PasswordMethod::PAM);
    const std::string refused = commands::audit_line(commands::Action::PASSWORD_REFUSED);
    EXPECT_NE(refused.find("action=password-refused method=pam"), std::string::npos) << refused;
    commands::audit_password_accepted();
    const std::string accepted = commands::audit_line(commands::Action::HANDOFF);
    EXPECT_NE(accepted.find("action=handoff password=accepted method=pam"), std::string::npos) << accepted;
    commands::reset_audit();
}

}  // namespace
