// The identity questions over the host's connection (both builds): the connection is chosen,
// the logged-in name read, and the name compared or the group looked up. Every failure
// answers 0; nothing is shown and nothing kept.
#include "netware/identity.h"

namespace netware {

int choose_connection(NameArgument& argument, ConnectionHandle& connection) {
    if (!argument.server_named) return default_connection(connection);
    upper_case(argument.server);
    return find_server_connection(argument.server, connection);
}

int logged_in_name(ConnectionHandle connection, std::string& object_name) {
    uint16_t number = 0;
    if (connection_number(connection, number) != 0) return 1;
    return connection_info(connection, number, object_name);
}

int host_user_matches(NameArgument& argument) {
    ConnectionHandle connection = 0;
    if (choose_connection(argument, connection) != 0) return 0;
    std::string name;
    if (logged_in_name(connection, name) != 0) return 0;
    return same_name(name, argument.name) ? 1 : 0;
}

int host_group_member(ConnectionHandle connection, const std::string& group) {
    std::string name;
    if (logged_in_name(connection, name) != 0) return 0;
    return object_in_set(connection, name, OT_USER, GROUPS_IM_IN, group, OT_USER_GROUP) == 0 ? 1 : 0;
}

}  // namespace netware
