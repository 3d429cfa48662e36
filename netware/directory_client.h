// The directory-services build's client on Linux: an LDAP session made from the site's LDAP
// client configuration (/etc/ldap/ldap.conf, the file named by LDAPCONF, the LDAP<keyword>
// variables of the environment; never an ldaprc file, which the user could write), the
// conversion of the program's texts into the directory's UTF-8, and the Compare of a user's
// own group memberships. Also the record of what start-up obtained, which the group question
// reads and the end of the program releases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace netware {

// Bits of `directory.state`, set in this order while each step succeeds.
inline constexpr uint16_t DS_CLIENT = 1;
inline constexpr uint16_t DS_TABLES = 2;
inline constexpr uint16_t DS_CONTEXT = 4;
inline constexpr uint16_t DS_BUFFER = 8;
inline constexpr uint16_t DS_READY = DS_CLIENT | DS_TABLES | DS_CONTEXT | DS_BUFFER;

inline constexpr size_t REQUEST_BUFFER_SIZE = 4096;
inline constexpr int DSV_COMPARE = 4;
inline constexpr uint32_t SYN_DIST_NAME = 1;
inline constexpr std::string_view GROUP_MEMBERSHIP = "Group Membership";

// A request being put together: the operation, then an attribute and a value, all within
// the buffer's room.
struct RequestBuffer {
    size_t size = 0;
    int operation = 0;       // 0 until initialised
    std::string attribute;   // its LDAP name
    std::string value;       // a distinguished name in UTF-8
};

struct LocaleInfo {
    int country_code = 0;
    int code_page = 0;
};

// What start-up obtained.
struct DirectoryServices {
    uint16_t state = 0;
    int32_t context = -1;
    RequestBuffer* request_buffer = nullptr;
    bool deferred = false;  // the start-up steps wait for the first question that needs them
    // The mark of a directory that did not answer ("" remembers none), and how long it holds.
    std::string outage_mark;
    const uint8_t* outage_seconds = nullptr;
};
extern DirectoryServices directory;

// The mark's name in the session's directory.
inline constexpr std::string_view OUTAGE_MARK = "directory-outage";

// Runs the start-up steps a deferred start left; nothing otherwise.
void settle_directory_services();

// The dynamic loader's name of the LDAP client library, loaded by the first create_context
// (empty in a build without it).
const char* directory_library_name();

// The LDAP client configuration. The program reads it itself, with libldap's own search for
// configuration files switched off: that search also takes ldaprc files from the user's home
// and working directory, which would let the user choose the directory that answers the
// group questions.

inline constexpr const char* SYSTEM_CLIENT_CONFIGURATION = "/etc/ldap/ldap.conf";
// No more of a configuration file is read.
inline constexpr size_t CLIENT_CONFIGURATION_LIMIT = size_t(1) << 20;

// How a keyword's value is written.
enum class SettingValue : uint8_t {
    Text,            // as written
    Hosts,           // host names, each with an optional ":port"
    Port,            // the port of host names given after it without one
    Count,           // a whole number, 0 or more
    Seconds,         // a whole number of seconds, more than 0
    Switch,          // on, true or yes; anything else is off
    Deref,           // never, searching, finding, always
    CertLevel,       // never, allow, try, demand, hard
    CrlLevel,        // none, peer, all
    Protocol,        // major[.minor]
    ChannelBinding,  // none, tls-unique, tls-endpoint
};

// Where a setting goes: libldap's defaults for every session, the session itself (options
// libldap takes only there), or the program's own choice of bind.
enum class SettingTarget : uint8_t { Defaults, Session, Bind };

struct ClientKeyword {
    std::string_view name;
    SettingValue value;
    int option;  // libldap's; 0 where the program uses the value itself
    SettingTarget target;
    bool user_only;  // taken from the environment only, never from a file
};

struct ClientSetting {
    const ClientKeyword* keyword = nullptr;
    std::string text;  // as written (host names with the port of an earlier PORT)
    int number = 0;    // the value of the numeric and keyword forms
};

// The keywords the program applies (none in a build without libldap).
std::span<const ClientKeyword> client_keywords();

// A configuration file's text: empty when it is missing, unreadable or not a regular file;
// beyond the limit it is cut after its last whole line.
std::string read_client_configuration_file(const char* path);
// The settings of a file, in order: lines "KEYWORD value", the keyword in any letter case;
// blank lines, comments ('#' first), lines without a value, unknown or user-only keywords,
// values not of their keyword's form and lines holding a NUL byte are skipped. A line is
// one line whatever its length.
std::vector<ClientSetting> parse_client_configuration(std::string_view text);
// The whole configuration in the order it applies, a later setting overriding an earlier:
// the system file, the file named by LDAPCONF, then the LDAP<keyword> variables. Nothing when
// LDAPNOINIT is set; only the system file in a program running with another user's or
// group's rights. A PORT is folded into the host names after it and not given itself.
std::vector<ClientSetting> client_configuration(const char* system_file = SYSTEM_CLIENT_CONFIGURATION);

// The program's texts keep bytes that are not UTF-8 as code page 437 characters.
void locale_info(LocaleInfo& info);
int load_unicode_tables(int country_code, int code_page);
void free_unicode_tables();
// A text of the program in the directory's UTF-8: valid UTF-8 sequences stay, every other
// byte is converted from the code page. Needs the tables.
std::optional<std::string> to_directory_text(std::string_view text);

// The LDAP session from the client configuration, which the first call reads, bound with
// SASL EXTERNAL on an ldapi:// URI, otherwise with the SASL mechanism the configuration
// names, or anonymously when it names none. 0 or more is
// a context; negative when no directory answers or the bind fails.
int32_t create_context();
// Whether the directory's last failure was that it did not answer (no connection, or no
// reply within the configured waits), rather than an answer that refused.
bool directory_unanswered();
void free_context(int32_t context);

int alloc_request_buffer(size_t size, RequestBuffer*& buffer);
void free_request_buffer(RequestBuffer* buffer);

// The distinguished name the session is authenticated as ("Who am I?"); "[Public]" when it
// is anonymous. The entry of the account answered for, when a snapshot or a check names one.
int own_directory_name(int32_t context, std::string& name);
// The entry of a user named on the command line: the one person or account under the
// session's base whose uid or cn is `name`, whose memberships the session may read (a
// Compare of them is answered). Empty when found, with its name in `dn`; otherwise why not.
std::string find_user_entry(int32_t context, std::string_view name, std::string& dn);
int init_request_buffer(int32_t context, int operation, RequestBuffer* buffer);
int put_attribute_name(int32_t context, RequestBuffer* buffer, std::string_view name);
// A distinguished name (syntax 1) written as scripts write directory names, resolved against
// the session's base (the current name context).
int put_attribute_value(int32_t context, RequestBuffer* buffer, uint32_t syntax,
                        std::string_view value);
// An LDAP Compare on `object_name`; `matched` is 1 when its attribute holds the value. Where
// the directory does not know groupMembership (or the entry has none), memberOf is asked.
int compare_attribute(int32_t context, std::string_view object_name, RequestBuffer* buffer,
                      uint8_t& matched);

}  // namespace netware
