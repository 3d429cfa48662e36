// The directory-services build's client: start-up obtains a conversion into UTF-8, an LDAP
// session made from the site's client configuration, and a request buffer; the group question is then an LDAP Compare of the user's
// own groupMembership, and falls back to the host's groups (with the name cut down to a
// bindery name) when the directory could not be set up. The user-name question is always
// the host's. Each question asks afresh.
//
// The program's start defers those steps to the first question that needs them, and libldap
// is loaded by the first session: a menu without group questions starts as fast as the
// bindery build.
#include <dlfcn.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>

#include "netware/directory_client.h"
#include "netware/identity.h"
#include "netware/names.h"
#include "netware/netware.h"
#include "platform/platform.h"
#include "platform/text.h"

#ifdef CORVALIS_HAVE_LDAP
#include <ldap.h>
#endif

namespace netware {

DirectoryServices directory;

namespace {

// The client's own resources behind the handles it gives out.
struct Client {
    iconv_t to_utf8 = iconv_t(-1);
    bool unanswered = false;  // the last failure was no answer at all
#ifdef CORVALIS_HAVE_LDAP
    LDAP* session = nullptr;
#endif
} client;

constexpr int32_t SESSION_CONTEXT = 0;

// A mark young enough, in a directory of the session's own, sends this start to the host's
// groups without asking the directory.
bool outage_remembered() {
    if (directory.outage_mark.empty() || !directory.outage_seconds) return false;
    const uint8_t seconds = *directory.outage_seconds;
    const auto age = platform::file_age_seconds(directory.outage_mark);
    return seconds > 0 && age && *age < seconds;
}

void remember_outage() {
    if (!directory.outage_mark.empty() && directory.outage_seconds && *directory.outage_seconds > 0)
        platform::write_private_file(directory.outage_mark, {});
}

int directory_group_member(const std::string& group) {
    const int32_t context = directory.context;
    RequestBuffer* buffer = directory.request_buffer;
    std::string own_name;
    uint8_t matched = 0;
    if (own_directory_name(context, own_name) != 0 ||
        init_request_buffer(context, DSV_COMPARE, buffer) != 0 ||
        put_attribute_name(context, buffer, GROUP_MEMBERSHIP) != 0 ||
        put_attribute_value(context, buffer, SYN_DIST_NAME, group) != 0 ||
        compare_attribute(context, own_name, buffer, matched) != 0) {
        // A directory that stopped answering mid-run: the session is gone (so no later
        // question waits again) and the next starts go to the host's groups.
        if (directory_unanswered()) remember_outage();
        return 0;
    }
    return matched == 1 ? 1 : 0;
}

bool fits(const RequestBuffer& buffer, size_t attribute, size_t value) {
    return attribute + value <= buffer.size;
}

}  // namespace

// The questions.

int user_matches(std::string& argument) {
    NameArgument split = split_argument(argument);
    // Only the first step counts here, and it is the client's remembered first result.
    const bool client = directory.deferred ? client_init() == 0 : (directory.state & DS_CLIENT) != 0;
    if (!client) return 0;
    return host_user_matches(split);
}

int is_group_member(std::string& argument) {
    settle_directory_services();
    if (directory.state == 0) return 0;
    NameArgument split = split_argument(argument);
    if (directory.state == DS_READY && !split.server_named) return directory_group_member(split.name);

    // The host's groups: a directory name is cut down to a bindery name unless a server
    // was named, where the group goes as written.
    ConnectionHandle connection = 0;
    if (choose_connection(split, connection) != 0) return 0;
    const std::string group = split.server_named ? split.name : reduce_to_bindery_name(split.name);
    return host_group_member(connection, group);
}

std::string answer_for_user(std::string_view name) {
    // Whoever answers the group questions is asked about the account.
    settle_directory_services();
    if (directory.state != DS_READY) return answer_for_host_account(name);
    if (name.empty()) return "no user name given";
    std::string dn;
    const std::string why = find_user_entry(directory.context, name, dn);
    if (!why.empty()) return why;
    answered_user = AnsweredUser{std::string(name), dn};
    return {};
}

// Start and end.

namespace {

void run_start_steps() {
    if (client_init() != 0) return;
    directory.state |= DS_CLIENT;
    LocaleInfo locale;
    locale_info(locale);
    if (load_unicode_tables(locale.country_code, locale.code_page) != 0) return;
    directory.state |= DS_TABLES;
    // A directory that goes away mid-run must make its questions fail, not end the program.
    platform::ignore_broken_pipe();
    if (outage_remembered()) return;
    directory.context = create_context();
    if (directory.context < 0) {
        if (directory_unanswered()) remember_outage();
        return;
    }
    // It answers again: the next start asks it without looking at an old mark.
    if (!directory.outage_mark.empty()) platform::remove_file(directory.outage_mark);
    directory.state |= DS_CONTEXT;
    if (alloc_request_buffer(REQUEST_BUFFER_SIZE, directory.request_buffer) != 0) return;
    directory.state |= DS_BUFFER;
}

}  // namespace

void start_directory_services() {
    reset_directory_services();  // a second start releases what the first obtained
    run_start_steps();
}

void defer_directory_services() {
    reset_directory_services();
    directory.deferred = true;
    // The signal disposition is the same from the start, whenever the session comes.
    if (client_init() == 0) platform::ignore_broken_pipe();
}

void settle_directory_services() {
    if (!directory.deferred) return;
    directory.deferred = false;
    run_start_steps();
}

// Safe to run again: each resource is forgotten once released. A start still deferred has
// obtained nothing, and obtains nothing after this.
void stop_directory_services() {
    directory.deferred = false;
    if ((directory.state & DS_BUFFER) && directory.request_buffer) {
        free_request_buffer(directory.request_buffer);
        directory.request_buffer = nullptr;
    }
    if ((directory.state & DS_CONTEXT) && directory.context >= 0) {
        free_context(directory.context);
        directory.context = -1;
    }
    if (directory.state & DS_TABLES) free_unicode_tables();
}

void reset_directory_services() {
    stop_directory_services();
    directory = DirectoryServices{};
    client.unanswered = false;
}

void remember_outages_in(std::string session_directory, const uint8_t* seconds) {
    directory.outage_mark.clear();
    directory.outage_seconds = nullptr;
    if (!seconds || !platform::private_directory(session_directory)) return;
    directory.outage_mark = std::move(session_directory) + "/" + std::string(OUTAGE_MARK);
    directory.outage_seconds = seconds;
}

uint16_t directory_state() {
    settle_directory_services();
    return directory.state;
}

bool has_directory_services() { return true; }

// Conversion.

void locale_info(LocaleInfo& info) {
    info.country_code = 0;  // not used on Linux
    info.code_page = 437;
}

int load_unicode_tables(int, int code_page) {
    if (client.to_utf8 != iconv_t(-1)) return 0;
    const std::string from = "CP" + std::to_string(code_page);
    client.to_utf8 = iconv_open("UTF-8", from.c_str());
    return client.to_utf8 == iconv_t(-1) ? 1 : 0;
}

void free_unicode_tables() {
    if (client.to_utf8 == iconv_t(-1)) return;
    iconv_close(client.to_utf8);
    client.to_utf8 = iconv_t(-1);
}

std::optional<std::string> to_directory_text(std::string_view text) {
    if (client.to_utf8 == iconv_t(-1)) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = platform::utf8_sequence_length(text, i);
        if (n > 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        char in_byte = text[i];
        char* in = &in_byte;
        size_t in_left = 1;
        char converted[8];
        char* out_ptr = converted;
        size_t out_left = sizeof converted;
        iconv(client.to_utf8, nullptr, nullptr, nullptr, nullptr);
        if (iconv(client.to_utf8, &in, &in_left, &out_ptr, &out_left) == size_t(-1)) return std::nullopt;
        out.append(converted, size_t(out_ptr - converted));
        ++i;
    }
    return out;
}

// The request buffer.

int alloc_request_buffer(size_t size, RequestBuffer*& buffer) {
    auto* made = new RequestBuffer;
    made->size = size;
    buffer = made;
    return 0;
}

void free_request_buffer(RequestBuffer* buffer) { delete buffer; }

int init_request_buffer(int32_t context, int operation, RequestBuffer* buffer) {
    if (context != SESSION_CONTEXT || !buffer || operation != DSV_COMPARE) return 1;
    buffer->operation = operation;
    buffer->attribute.clear();
    buffer->value.clear();
    return 0;
}

int put_attribute_name(int32_t context, RequestBuffer* buffer, std::string_view name) {
    if (context != SESSION_CONTEXT || !buffer || buffer->operation == 0) return 1;
    // The directory's names for the attributes the program asks about.
    std::string ldap_name;
    if (same_name(name, GROUP_MEMBERSHIP)) ldap_name = "groupMembership";
    else return 1;
    if (!fits(*buffer, ldap_name.size(), buffer->value.size())) return 1;
    buffer->attribute = ldap_name;
    return 0;
}

#ifdef CORVALIS_HAVE_LDAP

namespace {

// The few calls of libldap (and its liblber) the client makes, found in the library once
// it is loaded. The library stays loaded for the rest of the process.
struct LdapCalls {
    decltype(&::ldap_initialize) initialize = nullptr;
    decltype(&::ldap_set_option) set_option = nullptr;
    decltype(&::ldap_get_option) get_option = nullptr;
    decltype(&::ldap_memfree) memfree = nullptr;
    decltype(&::ldap_sasl_bind_s) sasl_bind_s = nullptr;
    decltype(&::ldap_sasl_interactive_bind_s) sasl_interactive_bind_s = nullptr;
    decltype(&::ldap_unbind_ext_s) unbind_ext_s = nullptr;
    decltype(&::ldap_compare_ext_s) compare_ext_s = nullptr;
    decltype(&::ldap_whoami_s) whoami_s = nullptr;
    decltype(&::ber_bvfree) bvfree = nullptr;
    decltype(&::ldap_search_ext_s) search_ext_s = nullptr;
    decltype(&::ldap_count_entries) count_entries = nullptr;
    decltype(&::ldap_first_entry) first_entry = nullptr;
    decltype(&::ldap_get_dn) get_dn = nullptr;
    decltype(&::ldap_msgfree) msgfree = nullptr;
    decltype(&::ldap_err2string) err2string = nullptr;
};

struct LdapLibrary {
    bool tried = false;
    bool loaded = false;
    LdapCalls calls;
    // What the client configuration gives each session and its bind.
    std::vector<ClientSetting> session_settings;
    std::string mechanism;
} library;

template <typename Function>
bool find_call(void* handle, const char* name, Function& call) {
    call = reinterpret_cast<Function>(::dlsym(handle, name));
    return call != nullptr;
}

// libldap takes any non-null value for "on".
const int OPTION_ON = 1;

// One setting into libldap's options: of every later session (`ld` null) or of one.
void set_option(LDAP* ld, const ClientSetting& setting) {
    const LdapCalls& c = library.calls;
    const int option = setting.keyword->option;
    switch (setting.keyword->value) {
    case SettingValue::Text:
    case SettingValue::Hosts:
        c.set_option(ld, option, setting.text.c_str());
        break;
    case SettingValue::Seconds: {
        const timeval wait{setting.number, 0};
        c.set_option(ld, option, &wait);
        break;
    }
    case SettingValue::Switch:
        c.set_option(ld, option, setting.number ? &OPTION_ON : LDAP_OPT_OFF);
        break;
    case SettingValue::Count:
    case SettingValue::Deref:
    case SettingValue::CertLevel:
    case SettingValue::CrlLevel:
    case SettingValue::Protocol:
    case SettingValue::ChannelBinding:
        c.set_option(ld, option, &setting.number);
        break;
    case SettingValue::Port:  // already part of the host names
        break;
    }
}

// The client configuration, read once as libldap would have: the defaults go into libldap
// now, in order; the rest is kept for each session. A value libldap refuses changes nothing.
void configure_library() {
    for (ClientSetting& setting : client_configuration()) {
        switch (setting.keyword->target) {
        case SettingTarget::Defaults:
            set_option(nullptr, setting);
            break;
        case SettingTarget::Session:
            library.session_settings.push_back(std::move(setting));
            break;
        case SettingTarget::Bind:
            library.mechanism = std::move(setting.text);
            break;
        }
    }
}

// Loads the library on first use; false when it is missing or lacks a call, and then no
// session can be made for the rest of the run.
//
// libldap reads its configuration when it is first called, also from ldaprc files in the
// user's home and working directory. LDAPNOINIT, set only while that first call is made,
// switches all of its own reading off; the program then reads the site's configuration
// itself. The variable is gone again before anything else runs, so nothing started later
// inherits it; a LDAPNOINIT of the user's own environment stays and keeps its meaning.
bool load_library() {
    if (library.tried) return library.loaded;
    library.tried = true;
    const bool switched_off_already = std::getenv("LDAPNOINIT") != nullptr;
    if (!switched_off_already && ::setenv("LDAPNOINIT", "1", 1) != 0) return false;
    void* handle = ::dlopen(CORVALIS_LDAP_SONAME, RTLD_NOW | RTLD_LOCAL);
    LdapCalls& c = library.calls;
    const bool all = handle && find_call(handle, "ldap_initialize", c.initialize) &&
                     find_call(handle, "ldap_set_option", c.set_option) &&
                     find_call(handle, "ldap_get_option", c.get_option) &&
                     find_call(handle, "ldap_memfree", c.memfree) &&
                     find_call(handle, "ldap_sasl_bind_s", c.sasl_bind_s) &&
                     find_call(handle, "ldap_sasl_interactive_bind_s", c.sasl_interactive_bind_s) &&
                     find_call(handle, "ldap_unbind_ext_s", c.unbind_ext_s) &&
                     find_call(handle, "ldap_compare_ext_s", c.compare_ext_s) &&
                     find_call(handle, "ldap_whoami_s", c.whoami_s) &&
                     find_call(handle, "ber_bvfree", c.bvfree) &&
                     find_call(handle, "ldap_search_ext_s", c.search_ext_s) &&
                     find_call(handle, "ldap_count_entries", c.count_entries) &&
                     find_call(handle, "ldap_first_entry", c.first_entry) &&
                     find_call(handle, "ldap_get_dn", c.get_dn) &&
                     find_call(handle, "ldap_msgfree", c.msgfree) &&
                     find_call(handle, "ldap_err2string", c.err2string);
    // The first call: libldap initialises its defaults here, once for the process.
    int version = 0;
    const bool initialised = all && c.get_option(nullptr, LDAP_OPT_PROTOCOL_VERSION, &version) == LDAP_OPT_SUCCESS;
    if (!switched_off_already) ::unsetenv("LDAPNOINIT");
    if (!initialised) {
        if (handle) ::dlclose(handle);
        c = LdapCalls{};
        return false;
    }
    library.loaded = true;
    configure_library();
    return true;
}

// Only reached with a session, so with the library loaded.
const LdapCalls& ldap() { return library.calls; }

LDAP* session_of(int32_t context) {
    return context == SESSION_CONTEXT ? client.session : nullptr;
}

// Any SASL prompt is left unanswered: the program asks the user nothing.
int no_interaction(LDAP*, unsigned, void*, void*) { return LDAP_SUCCESS; }

bool starts_with_ldapi(const char* uri) {
    return uri && std::strlen(uri) >= 8 && same_name(std::string_view(uri, 8), "ldapi://");
}

// The configuration may leave the waits open; the menu must not hang at start-up on a
// directory that never answers.
void limit_waits(LDAP* ld) {
    for (const int option : {LDAP_OPT_NETWORK_TIMEOUT, LDAP_OPT_TIMEOUT}) {
        timeval* configured = nullptr;
        if (ldap().get_option(ld, option, &configured) == LDAP_OPT_SUCCESS && configured) {
            ldap().memfree(configured);
            continue;
        }
        timeval limit{10, 0};
        ldap().set_option(ld, option, &limit);
    }
}

int bind_session(LDAP* ld) {
    char* uri = nullptr;
    ldap().get_option(ld, LDAP_OPT_URI, &uri);
    const bool local = starts_with_ldapi(uri);
    ldap().memfree(uri);
    const std::string mechanism = local ? "EXTERNAL" : library.mechanism;
    berval empty{0, const_cast<char*>("")};
    if (mechanism.empty())
        return ldap().sasl_bind_s(ld, nullptr, LDAP_SASL_SIMPLE, &empty, nullptr, nullptr, nullptr);
    if (same_name(mechanism, "EXTERNAL"))
        return ldap().sasl_bind_s(ld, nullptr, "EXTERNAL", &empty, nullptr, nullptr, nullptr);
    return ldap().sasl_interactive_bind_s(ld, nullptr, mechanism.c_str(), nullptr, nullptr,
                                        LDAP_SASL_QUIET, no_interaction, nullptr);
}

int32_t failure_code(int rc) { return rc < 0 ? rc : -(rc == 0 ? 1 : rc); }

// No connection could be made, or no reply came within the waits.
bool no_answer(int rc) {
    return rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT || rc == LDAP_CONNECT_ERROR;
}

// The session of a directory that stopped answering ends, and the failure is told as such.
void end_unanswered_session() {
    client.unanswered = true;
    if (!client.session) return;
    ldap().unbind_ext_s(client.session, nullptr, nullptr);
    client.session = nullptr;
}

int compare(LDAP* ld, const std::string& dn, const char* attribute, const std::string& value) {
    berval bv{value.size(), const_cast<char*>(value.data())};
    return ldap().compare_ext_s(ld, dn.c_str(), attribute, &bv, nullptr, nullptr);
}

}  // namespace

int32_t create_context() {
    client.unanswered = false;
    if (client.session) return failure_code(LDAP_LOCAL_ERROR);  // one session per client
    if (!load_library()) return failure_code(LDAP_NOT_SUPPORTED);
    LDAP* ld = nullptr;
    int rc = ldap().initialize(&ld, nullptr);  // the URI of the client configuration
    if (rc != LDAP_SUCCESS || !ld) return failure_code(rc);
    for (const ClientSetting& setting : library.session_settings) set_option(ld, setting);
    const int version = LDAP_VERSION3;
    ldap().set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    limit_waits(ld);
    rc = bind_session(ld);
    if (rc != LDAP_SUCCESS) {
        client.unanswered = no_answer(rc);
        ldap().unbind_ext_s(ld, nullptr, nullptr);
        return failure_code(rc);
    }
    client.session = ld;
    return SESSION_CONTEXT;
}

void free_context(int32_t context) {
    LDAP* ld = session_of(context);
    if (!ld) return;
    ldap().unbind_ext_s(ld, nullptr, nullptr);
    client.session = nullptr;
}

int own_directory_name(int32_t context, std::string& name) {
    LDAP* ld = session_of(context);
    if (!ld) return 1;
    if (!answered_user.directory_name.empty()) {
        name = answered_user.directory_name;
        return 0;
    }
    berval* authzid = nullptr;
    const int rc = ldap().whoami_s(ld, &authzid, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) {
        if (authzid) ldap().bvfree(authzid);
        if (no_answer(rc)) end_unanswered_session();
        return rc;
    }
    const std::string_view answer =
        authzid && authzid->bv_val ? std::string_view(authzid->bv_val, authzid->bv_len) : std::string_view();
    const auto own = own_name_from_authzid(answer);
    if (authzid) ldap().bvfree(authzid);
    if (!own) return 1;
    name = *own;
    return 0;
}

int put_attribute_value(int32_t context, RequestBuffer* buffer, uint32_t syntax, std::string_view value) {
    LDAP* ld = session_of(context);
    if (!ld || !buffer || buffer->operation == 0 || syntax != SYN_DIST_NAME) return 1;
    const auto text = to_directory_text(value);
    if (!text) return 1;
    char* base = nullptr;
    ldap().get_option(ld, LDAP_OPT_DEFBASE, &base);
    const std::string name_context = base ? base : "";
    ldap().memfree(base);
    const auto dn = dotted_name_to_dn(*text, name_context);
    if (!dn || !fits(*buffer, buffer->attribute.size(), dn->size())) return 1;
    buffer->value = *dn;
    return 0;
}

int compare_attribute(int32_t context, std::string_view object_name, RequestBuffer* buffer,
                      uint8_t& matched) {
    LDAP* ld = session_of(context);
    if (!ld || !buffer || buffer->operation != DSV_COMPARE || buffer->attribute.empty() ||
        buffer->value.empty() || object_name.empty())
        return 1;
    // Nobody is authenticated: there is no object whose memberships could be compared.
    if (same_name(object_name, PUBLIC_NAME)) return 1;
    const std::string dn(object_name);
    int rc = compare(ld, dn, buffer->attribute.c_str(), buffer->value);
    if ((rc == LDAP_UNDEFINED_TYPE || rc == LDAP_NO_SUCH_ATTRIBUTE) && buffer->attribute == "groupMembership")
        rc = compare(ld, dn, "memberOf", buffer->value);
    if (rc == LDAP_COMPARE_TRUE) {
        matched = 1;
        return 0;
    }
    if (rc == LDAP_COMPARE_FALSE) {
        matched = 0;
        return 0;
    }
    if (no_answer(rc)) end_unanswered_session();
    return rc == 0 ? 1 : rc;
}

std::string find_user_entry(int32_t context, std::string_view name, std::string& dn) {
    LDAP* ld = session_of(context);
    const std::string user(name);
    if (!ld) return "the directory session is gone: nothing can be asked about " + user;
    char* base_option = nullptr;
    ldap().get_option(ld, LDAP_OPT_DEFBASE, &base_option);
    const std::string base = base_option ? base_option : "";
    ldap().memfree(base_option);
    if (base.empty())
        return "the LDAP client configuration names no BASE under which to look for " + user;
    const auto text = to_directory_text(name);
    if (!text) return "the name " + user + " cannot be written in the directory's UTF-8";

    // The name is only ever a value of the filter.
    const std::string value = ldap_filter_value(*text);
    const std::string filter = "(&(|(objectClass=person)(objectClass=posixAccount))(|(uid=" + value +
                               ")(cn=" + value + ")))";
    char no_attributes[] = "1.1";
    char* attributes[] = {no_attributes, nullptr};
    // Two are enough to tell that the name is not one entry's.
    constexpr int enough = 2;
    LDAPMessage* found = nullptr;
    const int rc = ldap().search_ext_s(ld, base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attributes,
                                       0, nullptr, nullptr, nullptr, enough, &found);
    const int count = found ? ldap().count_entries(ld, found) : 0;
    std::string entry;
    if (count == 1) {
        char* named = ldap().get_dn(ld, ldap().first_entry(ld, found));
        if (named) entry = named;
        ldap().memfree(named);
    }
    if (found) ldap().msgfree(found);
    if (rc == LDAP_SIZELIMIT_EXCEEDED || count > 1)
        return "several entries of the directory under " + base + " answer to " + user;
    if (rc != LDAP_SUCCESS)
        return "the directory did not answer the search for " + user + ": " + ldap().err2string(rc);
    if (entry.empty()) return "the directory has no entry for " + user + " under " + base + " that this caller can see";

    // The group questions compare the entry's memberships: the directory must let the caller.
    std::string caller;
    if (own_directory_name(context, caller) != 0) caller = "this caller";
    int probe = compare(ld, entry, "groupMembership", entry);
    if (probe == LDAP_UNDEFINED_TYPE || probe == LDAP_NO_SUCH_ATTRIBUTE)
        probe = compare(ld, entry, "memberOf", entry);
    if (probe == LDAP_INSUFFICIENT_ACCESS)
        return "the directory does not let " + caller + " read the group memberships of " + entry +
               ": ask as " + user + ", or where the site's directory allows it";
    if (probe != LDAP_COMPARE_TRUE && probe != LDAP_COMPARE_FALSE && probe != LDAP_NO_SUCH_ATTRIBUTE &&
        probe != LDAP_UNDEFINED_TYPE)
        return "the directory did not answer about the group memberships of " + entry + ": " +
               ldap().err2string(probe);
    dn = entry;
    return {};
}

void logout_workstation() {
    // A deferred start makes its session first, so that the questions after the logout
    // answer as they would after any start: the session it ends is gone for the run.
    settle_directory_services();
    // Unbinding ends the directory login; the handle stays but no longer reaches a session.
    if (!client.session) return;
    ldap().unbind_ext_s(client.session, nullptr, nullptr);
    client.session = nullptr;
}

const char* directory_library_name() { return CORVALIS_LDAP_SONAME; }

bool directory_unanswered() { return client.unanswered; }

#else  // built without libldap: no directory ever answers

const char* directory_library_name() { return ""; }
bool directory_unanswered() { return false; }
int32_t create_context() { return -1; }
void free_context(int32_t) {}
int own_directory_name(int32_t, std::string&) { return 1; }
std::string find_user_entry(int32_t, std::string_view name, std::string&) {
    return "no directory can be asked about " + std::string(name) + " in this build";
}
int put_attribute_value(int32_t, RequestBuffer*, uint32_t, std::string_view) { return 1; }
int compare_attribute(int32_t, std::string_view, RequestBuffer*, uint8_t&) { return 1; }
void logout_workstation() {}

#endif

}  // namespace netware
