// The bindery build's client: both questions are answered by the host's own accounts, and
// there is no directory to set up or release.
#include "netware/identity.h"
#include "netware/netware.h"

namespace netware {

int user_matches(std::string& argument) {
    NameArgument split = split_argument(argument);
    return host_user_matches(split);
}

int is_group_member(std::string& argument) {
    NameArgument split = split_argument(argument);
    ConnectionHandle connection = 0;
    if (choose_connection(split, connection) != 0) return 0;
    // The group goes to the server exactly as written.
    return host_group_member(connection, split.name);
}

std::string answer_for_user(std::string_view name) { return answer_for_host_account(name); }

void start_directory_services() {}
void defer_directory_services() {}
void stop_directory_services() {}
void reset_directory_services() {}
void remember_outages_in(std::string, const uint8_t*) {}
uint16_t directory_state() { return 0; }
// Nothing to end on the host.
void logout_workstation() {}
bool has_directory_services() { return false; }

}  // namespace netware
