// The directory-services build's client. Until the host's accounts are asked, every operation fails, so
// user-name and group tests answer false and negated tests hold.
#include "netware/netware.h"

namespace netware {

int user_matches(std::string&) { return 0; }
int is_group_member(std::string&) { return 0; }
int client_init() { return 1; }
void start_directory_services() {}
void stop_directory_services() {}
uint16_t directory_state() { return 0; }
void logout_workstation() {}
bool has_directory_services() { return true; }

}  // namespace netware
