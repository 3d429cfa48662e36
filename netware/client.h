// The client operations the identity questions are built on. On Linux the only file server
// is this host: its connection is always there, the object logged in at it is the user
// running the program, and its groups are those of the system's group database (NSS, so
// groups from a network directory behind it count). The directory-services build adds an
// LDAP session from the system's own LDAP client configuration (directory_client.h).
//
// Every operation returns 0 for success and non-zero for any failure; nothing that a failed
// call would have given is set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace netware {

using ConnectionHandle = uint32_t;

// Bindery object types and limits.
inline constexpr uint16_t OT_USER = 1;
inline constexpr uint16_t OT_USER_GROUP = 2;
inline constexpr size_t OBJECT_NAME_MAX = 47;  // characters of a bindery object name
inline constexpr std::string_view GROUPS_IM_IN = "GROUPS_I'M_IN";

// The account the questions are about when a snapshot or a check names one: its login name,
// and in the directory-services build its entry in the directory once found there. Both
// empty: the user running the program.
struct AnsweredUser {
    std::string name;
    std::string directory_name;
};
extern AnsweredUser answered_user;

// Makes the host's account of that name the one the questions are about: empty when it is,
// otherwise why not.
std::string answer_for_host_account(std::string_view name);

// The host's connection.
int default_connection(ConnectionHandle& connection);
// The connection to the server of exactly this (already upper-cased) name: only this host's
// short name in capitals has one. Nothing is ever attached.
int find_server_connection(std::string_view server, ConnectionHandle& connection);
int connection_number(ConnectionHandle connection, uint16_t& number);
// The login name of the real user id, or of the account answered for (at most
// OBJECT_NAME_MAX characters; a longer one is a failure rather than a cut name that might
// equal someone else's).
int connection_info(ConnectionHandle connection, uint16_t number, std::string& object_name);
// 0 when `member_name` is one of the groups of `object_name` in the system's group database,
// primary or supplementary, compared without regard to ASCII letter case.
int object_in_set(ConnectionHandle connection, std::string_view object_name, uint16_t object_type,
                  std::string_view property, std::string_view member_name, uint16_t member_type);

// The host's name as the system gives it (empty when it has none).
std::string host_name();

}  // namespace netware
