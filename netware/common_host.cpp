// The host as the one file server (both builds): its connection, the user running the
// program (or the account a snapshot or a check names) as the object logged in there, and
// the system's group database (NSS) as that user's set of groups. Every question goes to
// NSS afresh; nothing is kept.
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "netware/client.h"
#include "netware/names.h"
#include "netware/netware.h"

namespace netware {

namespace {

// Callers take these steps in order: get the connection handle, trade it for a connection number,
// trade both for a login name, then hand that name to object_in_set. The steps after the first
// return failure for a handle other than the fixed one. answered_user is the state they share:
// answer_for_host_account sets it, and connection_info prefers it to the real user id. Account and
// group entries are read through nss_lookup, whose caller supplies the buffer.
constexpr ConnectionHandle HOST_CONNECTION = 1;
constexpr uint16_t HOST_CONNECTION_NUMBER = 1;

// The first result of client_init, given again by every later call.
struct ClientStart {
    bool done = false;
    int status = 0;
} client_start;

// Runs one of the reentrant NSS look-ups with a buffer that grows until the entry fits.
template <typename Entry, typename Lookup>
std::optional<Entry> nss_lookup(Lookup lookup, std::vector<char>& buffer) {
    // The pointers inside the returned entry lead into this buffer, which is why the caller owns
    // it: it must outlive the entry and must not be reused while the entry's strings are still
    // needed.
    buffer.resize(1024);
    for (;;) {
        Entry entry{};
        Entry* found = nullptr;
        const int rc = lookup(&entry, buffer.data(), buffer.size(), &found);
        // The size doubles from 1024 up to 1048576 bytes; ERANGE at that last size ends the loop
        // as a failure.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // These look-ups return 0 with a null result when no such entry exists, so both are
        // tested; a missing entry and a failed look-up give the same answer.
        if (rc != 0 || !found) return std::nullopt;
        return entry;
    }
}

}  // namespace

AnsweredUser answered_user;

void reset_answered_user() { answered_user = AnsweredUser{}; }

std::string answer_for_host_account(std::string_view name) {
    const std::string user(name);
    // The look-up takes a C string, so a name with a NUL inside would silently ask about the
    // shorter name before it.
    if (user.empty() || user.find('\0') != std::string::npos) return "no user name given";
    std::vector<char> buffer;
    const auto account = nss_lookup<passwd>(
        [&user](passwd* pw, char* buf, size_t size, passwd** found) {
            return getpwnam_r(user.c_str(), pw, buf, size, found);
        },
        buffer);
    if (!account || !account->pw_name) return "no account " + user + " on this host";
    const std::string login = account->pw_name;
    // A name of 47 characters passes and one of 48 is refused. Like the refusals above, this
    // returns before the assignment, so the account answered for so far stays in force.
    if (login.size() > OBJECT_NAME_MAX)
        return "the account name " + login + " is longer than " + std::to_string(OBJECT_NAME_MAX) +
               " characters: no question can be answered for it";
    // The empty second member also drops a directory entry remembered for an earlier account.
    answered_user = AnsweredUser{login, {}};
    return {};
}

int client_init() {
    if (!client_start.done) {
        client_start.done = true;
        client_start.status = 0;  // the host is always there
    }
    return client_start.status;
}

std::string host_name() {
    char name[256] = {};
    // The array starts zeroed and its last byte is withheld from the call, so the name is
    // terminated even if it is cut.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

int default_connection(ConnectionHandle& connection) {
    connection = HOST_CONNECTION;
    return 0;
}

int find_server_connection(std::string_view server, ConnectionHandle& connection) {
    const std::string own = server_name_of_host(host_name());
    // Without the test for empty, an argument such as "/STAFF", which names an empty server, would
    // match a host that has no name.
    if (own.empty() || server != own) return 1;
    connection = HOST_CONNECTION;
    return 0;
}

int connection_number(ConnectionHandle connection, uint16_t& number) {
    if (connection != HOST_CONNECTION) return 1;
    number = HOST_CONNECTION_NUMBER;
    return 0;
}

int connection_info(ConnectionHandle connection, uint16_t number, std::string& object_name) {
    if (connection != HOST_CONNECTION || number != HOST_CONNECTION_NUMBER) return 1;
    if (!answered_user.name.empty()) {
        object_name = answered_user.name;
        return 0;
    }
    std::vector<char> buffer;
    const uid_t uid = getuid();
    const auto entry = nss_lookup<passwd>(
        [uid](passwd* pw, char* buf, size_t size, passwd** found) {
            return getpwuid_r(uid, pw, buf, size, found);
        },
        buffer);
    if (!entry || !entry->pw_name) return 1;
    const std::string name = entry->pw_name;
    if (name.empty() || name.size() > OBJECT_NAME_MAX) return 1;
    object_name = name;
    return 0;
}

int object_in_set(ConnectionHandle connection, std::string_view object_name, uint16_t object_type,
                  std::string_view property, std::string_view member_name, uint16_t member_type) {
    if (connection != HOST_CONNECTION || object_type != OT_USER || member_type != OT_USER_GROUP ||
        !same_name(property, GROUPS_IM_IN) || object_name.empty() || member_name.empty())
        return 1;

    std::vector<char> buffer;
    const std::string user(object_name);
    const auto account = nss_lookup<passwd>(
        [&user](passwd* pw, char* buf, size_t size, passwd** found) {
            return getpwnam_r(user.c_str(), pw, buf, size, found);
        },
        buffer);
    if (!account) return 1;
    // Only this number is kept from the account, because the group look-ups below overwrite the
    // buffer its strings live in.
    const gid_t primary = account->pw_gid;

    // The primary group and every supplementary one.
    std::vector<gid_t> groups(32);
    for (;;) {
        int count = int(groups.size());
        if (getgrouplist(user.c_str(), primary, groups.data(), &count) >= 0) {
            // Unused slots hold 0 and would otherwise be looked up as group 0.
            groups.resize(size_t(count));
            break;
        }
        // When the array is too small, count comes back as the size needed: with 40 groups the
        // first try at 32 fails and the second uses 40. A count that asks for no more room would
        // repeat the same call forever, so it is a failure.
        if (count <= int(groups.size()) || groups.size() >= 65536) return 1;
        groups.resize(size_t(count));
    }

    for (const gid_t gid : groups) {
        const auto group = nss_lookup<struct group>(
            [gid](struct group* gr, char* buf, size_t size, struct group** found) {
                return getgrgid_r(gid, gr, buf, size, found);
            },
            buffer);
        // A group id without an entry in the database is passed over, and the search goes on.
        if (group && group->gr_name && same_name(group->gr_name, member_name)) return 0;
    }
    return 1;
}

}  // namespace netware
