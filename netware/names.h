// The texts of the identity questions: splitting "SERVER/NAME", the server-name rule, the
// bindery name reduction, letter-case-blind name comparison, and the dotted directory names
// of scripts turned into LDAP distinguished names. Pure text work; nothing here asks anyone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace netware {

// The argument of "#if_username" / "#if_member" split at its first '/'.
struct NameArgument {
    bool server_named = false;
    std::string server;  // as written; the predicates upper-case it
    std::string name;    // user or group, may itself hold '/'
};
NameArgument split_argument(std::string_view argument);

// a-z become A-Z; every other byte stays.
void upper_case(std::string& text);
// Whole texts equal, a-z counted equal to A-Z and every other byte only to itself.
bool same_name(std::string_view a, std::string_view b);

// The name this host answers to as a file server: its short name (up to the first '.') in
// capitals. Empty when the host has no name.
std::string server_name_of_host(std::string_view host_name);

// A directory group text cut down to a bindery name: one leading '.' dropped, cut at the
// next '.', then everything up to and including the first '=' dropped.
std::string reduce_to_bindery_name(std::string_view group);

// A dotted directory name as scripts write it, resolved against `context` (an LDAP
// distinguished name, possibly empty for the root):
//   ".CN=STAFF.OU=SALES.O=CORP"  absolute and typed
//   ".STAFF.SALES.CORP"          absolute and typeless: leftmost CN, rightmost O, OU between
//   "STAFF.SALES"                relative and typeless: leftmost CN, the rest OU, then context
//   "STAFF."                     each trailing '.' drops one name from the context
// '\' makes the next character literal. A text holding an unescaped ',' is already an LDAP
// distinguished name and is taken as written. Nothing when the name cannot be formed.
std::optional<std::string> dotted_name_to_dn(std::string_view name, std::string_view context);

// The own name from an LDAP "Who am I?" answer: "dn:X" gives X, an empty answer (anonymous)
// gives "[Public]"; any other form of identity is not a directory name.
std::optional<std::string> own_name_from_authzid(std::string_view authzid);

// A value as it stands in an LDAP search filter: '*', '(', ')', '\' and NUL escaped, so that
// a name is only ever compared, never read as more of the filter.
std::string ldap_filter_value(std::string_view value);

// The name the directory gives to a session nobody is authenticated in.
inline constexpr std::string_view PUBLIC_NAME = "[Public]";

}  // namespace netware
