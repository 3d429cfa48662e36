// The steps of the identity questions that both builds take over the host's connection:
// choosing the connection, the name of the user logged in there, and the bindery's group
// test. Each client's user_matches and is_group_member are made of these.
#pragma once

#include <string>

#include "netware/client.h"
#include "netware/names.h"

namespace netware {

// No server named: the default connection; a server named: it is upper-cased in place and
// its connection is looked for. Non-zero when there is none.
int choose_connection(NameArgument& argument, ConnectionHandle& connection);
// The object logged in at this workstation's connection on `connection`.
int logged_in_name(ConnectionHandle connection, std::string& object_name);
// The user-name question over the chosen connection: 1 or 0.
int host_user_matches(NameArgument& argument);
// The bindery group test with `group` as given: 1 or 0.
int host_group_member(ConnectionHandle connection, const std::string& group);

}  // namespace netware
