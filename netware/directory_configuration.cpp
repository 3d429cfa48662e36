// The LDAP client configuration the directory-services build reads itself: the keywords of
// the system's ldap.conf with their libldap options, the reading of a file (bounded, regular
// files only), its lines, and the order of the sources. libldap's own reading is switched
// off because it also takes ldaprc files from places the user can write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>

#include "netware/directory_client.h"
#include "netware/names.h"

#ifdef CORVALIS_HAVE_LDAP
#include <ldap.h>
#endif

namespace netware {

namespace {

#ifdef CORVALIS_HAVE_LDAP

using V = SettingValue;
using T = SettingTarget;

// The keywords of ldap.conf that reach a session this program makes, in the order libldap
// takes their variables from the environment (a URI there beats a HOST there). BINDDN,
// SASL_REALM, SASL_AUTHCID and SASL_AUTHZID are not here: the program binds with no name and
// answers no SASL prompt, so they never counted; nor is DEBUG, whose output would go over
// the menu.
constexpr ClientKeyword KEYWORDS[] = {
    {"BASE", V::Text, LDAP_OPT_DEFBASE, T::Defaults, false},
    {"PORT", V::Port, 0, T::Defaults, false},
    {"HOST", V::Hosts, LDAP_OPT_HOST_NAME, T::Defaults, false},
    {"URI", V::Text, LDAP_OPT_URI, T::Defaults, false},
    {"DEREF", V::Deref, LDAP_OPT_DEREF, T::Defaults, false},
    {"SIZELIMIT", V::Count, LDAP_OPT_SIZELIMIT, T::Defaults, false},
    {"TIMELIMIT", V::Count, LDAP_OPT_TIMELIMIT, T::Defaults, false},
    {"REFERRALS", V::Switch, LDAP_OPT_REFERRALS, T::Defaults, false},
    {"VERSION", V::Count, LDAP_OPT_PROTOCOL_VERSION, T::Defaults, false},
    {"TIMEOUT", V::Seconds, LDAP_OPT_TIMEOUT, T::Defaults, false},
    {"NETWORK_TIMEOUT", V::Seconds, LDAP_OPT_NETWORK_TIMEOUT, T::Defaults, false},
    {"KEEPALIVE_IDLE", V::Count, LDAP_OPT_X_KEEPALIVE_IDLE, T::Defaults, false},
    {"KEEPALIVE_PROBES", V::Count, LDAP_OPT_X_KEEPALIVE_PROBES, T::Defaults, false},
    {"KEEPALIVE_INTERVAL", V::Count, LDAP_OPT_X_KEEPALIVE_INTERVAL, T::Defaults, false},
    {"SOCKET_BIND_ADDRESSES", V::Text, LDAP_OPT_SOCKET_BIND_ADDRESSES, T::Defaults, false},
    {"SASL_MECH", V::Text, 0, T::Bind, false},
    {"SASL_SECPROPS", V::Text, LDAP_OPT_X_SASL_SECPROPS, T::Session, false},
    {"SASL_NOCANON", V::Switch, LDAP_OPT_X_SASL_NOCANON, T::Session, false},
    {"SASL_CBINDING", V::ChannelBinding, LDAP_OPT_X_SASL_CBINDING, T::Session, false},
    {"TLS_CACERT", V::Text, LDAP_OPT_X_TLS_CACERTFILE, T::Defaults, false},
    {"TLS_CACERTDIR", V::Text, LDAP_OPT_X_TLS_CACERTDIR, T::Defaults, false},
    {"TLS_CERT", V::Text, LDAP_OPT_X_TLS_CERTFILE, T::Defaults, true},
    {"TLS_KEY", V::Text, LDAP_OPT_X_TLS_KEYFILE, T::Defaults, true},
    {"TLS_CIPHER_SUITE", V::Text, LDAP_OPT_X_TLS_CIPHER_SUITE, T::Defaults, false},
    {"TLS_PROTOCOL_MIN", V::Protocol, LDAP_OPT_X_TLS_PROTOCOL_MIN, T::Defaults, false},
    {"TLS_PROTOCOL_MAX", V::Protocol, LDAP_OPT_X_TLS_PROTOCOL_MAX, T::Defaults, false},
    {"TLS_RANDFILE", V::Text, LDAP_OPT_X_TLS_RANDOM_FILE, T::Defaults, false},
    {"TLS_REQCERT", V::CertLevel, LDAP_OPT_X_TLS_REQUIRE_CERT, T::Defaults, false},
    {"TLS_REQSAN", V::CertLevel, LDAP_OPT_X_TLS_REQUIRE_SAN, T::Defaults, false},
    {"TLS_CRLCHECK", V::CrlLevel, LDAP_OPT_X_TLS_CRLCHECK, T::Defaults, false},
    {"TLS_CRLFILE", V::Text, LDAP_OPT_X_TLS_CRLFILE, T::Defaults, false},
    {"TLS_ECNAME", V::Text, LDAP_OPT_X_TLS_ECNAME, T::Defaults, false},
};

struct Choice {
    std::string_view word;
    int number;
};

constexpr Choice DEREF_CHOICES[] = {{"never", LDAP_DEREF_NEVER},
                                    {"searching", LDAP_DEREF_SEARCHING},
                                    {"finding", LDAP_DEREF_FINDING},
                                    {"always", LDAP_DEREF_ALWAYS}};
constexpr Choice CERT_CHOICES[] = {{"never", LDAP_OPT_X_TLS_NEVER},
                                   {"allow", LDAP_OPT_X_TLS_ALLOW},
                                   {"try", LDAP_OPT_X_TLS_TRY},
                                   {"demand", LDAP_OPT_X_TLS_DEMAND},
                                   {"hard", LDAP_OPT_X_TLS_HARD}};
constexpr Choice CRL_CHOICES[] = {{"none", LDAP_OPT_X_TLS_CRL_NONE},
                                  {"peer", LDAP_OPT_X_TLS_CRL_PEER},
                                  {"all", LDAP_OPT_X_TLS_CRL_ALL}};
constexpr Choice BINDING_CHOICES[] = {{"none", LDAP_OPT_X_SASL_CBINDING_NONE},
                                      {"tls-unique", LDAP_OPT_X_SASL_CBINDING_TLS_UNIQUE},
                                      {"tls-endpoint", LDAP_OPT_X_SASL_CBINDING_TLS_ENDPOINT}};
constexpr Choice SWITCH_ON[] = {{"on", 1}, {"true", 1}, {"yes", 1}};

std::span<const ClientKeyword> keywords() { return KEYWORDS; }

template <size_t N>
std::optional<int> choose(std::string_view word, const Choice (&choices)[N]) {
    for (const Choice& choice : choices)
        if (same_name(choice.word, word)) return choice.number;
    return std::nullopt;
}

// A whole number written in decimal digits only, that fits an int.
std::optional<int> whole_number(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::optional<int> protocol_version(std::string_view text) {
    const size_t dot = text.find('.');
    const auto major = whole_number(text.substr(0, dot));
    const auto minor = dot == std::string_view::npos ? std::optional<int>(0) : whole_number(text.substr(dot + 1));
    if (!major || !minor || *major > 255 || *minor > 255) return std::nullopt;
    return (*major << 8) + *minor;
}

// The setting for a keyword's value; nothing when the value is not of the keyword's form.
std::optional<ClientSetting> make_setting(const ClientKeyword& keyword, std::string_view value) {
    ClientSetting setting{&keyword, std::string(value), 0};
    std::optional<int> number = 0;
    switch (keyword.value) {
    case SettingValue::Text:
    case SettingValue::Hosts:
        break;
    case SettingValue::Port:
        number = whole_number(value);
        if (number && (*number == 0 || *number > 65535)) number.reset();
        break;
    case SettingValue::Count:
        number = whole_number(value);
        break;
    case SettingValue::Seconds:
        number = whole_number(value);
        if (number == 0) number.reset();
        break;
    case SettingValue::Switch:
        number = choose(value, SWITCH_ON).value_or(0);
        break;
    case SettingValue::Deref:
        number = choose(value, DEREF_CHOICES);
        break;
    case SettingValue::CertLevel:
        number = choose(value, CERT_CHOICES);
        break;
    case SettingValue::CrlLevel:
        number = choose(value, CRL_CHOICES);
        break;
    case SettingValue::Protocol:
        number = protocol_version(value);
        break;
    case SettingValue::ChannelBinding:
        number = choose(value, BINDING_CHOICES);
        break;
    }
    if (!number) return std::nullopt;
    setting.number = *number;
    return setting;
}

#else  // built without libldap: no keyword is known

std::span<const ClientKeyword> keywords() { return {}; }
std::optional<ClientSetting> make_setting(const ClientKeyword&, std::string_view) { return std::nullopt; }

#endif

const ClientKeyword* find_keyword(std::string_view name) {
    for (const ClientKeyword& keyword : keywords())
        if (same_name(keyword.name, name)) return &keyword;
    return nullptr;
}


bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Every host name without a port of its own gets the port.
std::string with_port(std::string_view hosts, int port) {
    std::string out;
    const std::string suffix = ":" + std::to_string(port);
    size_t i = 0;
    while (i < hosts.size()) {
        if (blank(hosts[i])) {
            out += hosts[i++];
            continue;
        }
        size_t end = i;
        while (end < hosts.size() && !blank(hosts[end])) ++end;
        const std::string_view host = hosts.substr(i, end - i);
        out.append(host);
        // "name:port", "[v6 address]:port" and a bare IPv6 address carry their own.
        const size_t bracket = host.rfind(']');
        const size_t colon = host.rfind(':');
        const bool own_port = bracket == std::string_view::npos ? colon != std::string_view::npos
                                                                : colon != std::string_view::npos && colon > bracket;
        if (!own_port) out += suffix;
        i = end;
    }
    return out;
}

// The PORT settings folded into the host names that follow them.
std::vector<ClientSetting> fold_ports(std::vector<ClientSetting> settings) {
    std::vector<ClientSetting> out;
    std::optional<int> port;
    for (ClientSetting& setting : settings) {
        if (setting.keyword->value == SettingValue::Port) {
            port = setting.number;
            continue;
        }
        if (setting.keyword->value == SettingValue::Hosts && port) setting.text = with_port(setting.text, *port);
        out.push_back(std::move(setting));
    }
    return out;
}

void append(std::vector<ClientSetting>& to, std::vector<ClientSetting> more) {
    for (ClientSetting& setting : more) to.push_back(std::move(setting));
}

}  // namespace

std::span<const ClientKeyword> client_keywords() { return keywords(); }

std::string read_client_configuration_file(const char* path) {
    std::string text;
    if (!path || !*path) return text;
    // Non-blocking, so that a FIFO named here cannot stop the program before it is refused.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return text;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        char chunk[4096];
        // One byte beyond the limit tells a file that is longer.
        while (text.size() <= CLIENT_CONFIGURATION_LIMIT) {
            const size_t wanted = std::min(sizeof chunk, CLIENT_CONFIGURATION_LIMIT + 1 - text.size());
            const ssize_t n = ::read(fd, chunk, wanted);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(chunk, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (text.size() > CLIENT_CONFIGURATION_LIMIT) {
        const size_t last_line_end = text.rfind('\n', CLIENT_CONFIGURATION_LIMIT - 1);
        text.resize(last_line_end == std::string::npos ? 0 : last_line_end + 1);
    }
    return text;
}

std::vector<ClientSetting> parse_client_configuration(std::string_view text) {
    std::vector<ClientSetting> settings;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.find('\0') != std::string_view::npos) continue;
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        const size_t gap = line.find_first_of(" \t");
        if (gap == std::string_view::npos) continue;
        const ClientKeyword* keyword = find_keyword(line.substr(0, gap));
        if (!keyword || keyword->user_only) continue;
        if (auto setting = make_setting(*keyword, trimmed(line.substr(gap)))) settings.push_back(std::move(*setting));
    }
    return settings;
}

std::vector<ClientSetting> client_configuration(const char* system_file) {
    std::vector<ClientSetting> settings;
    if (std::getenv("LDAPNOINIT")) return settings;
    append(settings, parse_client_configuration(read_client_configuration_file(system_file)));
    // With another user's or group's rights, what this user's environment names is not
    // taken.
    if (::geteuid() != ::getuid() || ::getegid() != ::getgid()) return fold_ports(std::move(settings));
    if (const char* named = std::getenv("LDAPCONF"))
        append(settings, parse_client_configuration(read_client_configuration_file(named)));
    for (const ClientKeyword& keyword : keywords()) {
        const std::string variable = "LDAP" + std::string(keyword.name);
        const char* value = std::getenv(variable.c_str());
        if (!value) continue;
        if (auto setting = make_setting(keyword, value)) settings.push_back(std::move(*setting));
    }
    return fold_ports(std::move(settings));
}

}  // namespace netware
