// The pieces of the audit and of hashed passwords that stand alone: how a value is written in
// a log line (nothing in it can end the line or pass for another pair), and which typed texts
// a "#password" line opens, as a plain password or as a crypt(3) hash.
#include <gtest/gtest.h>

#include <string>

#include "commands/audit.h"
#include "commands/prompts.h"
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
