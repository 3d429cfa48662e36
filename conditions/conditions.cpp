// (Being built.)
#include "conditions/conditions.h"

namespace conditions {

bool evaluate_condition(Test, std::string_view, Moment) { return true; }
void skip_section(script::ScriptFile&) {}
void skip_commands() {}
bool path_exists(std::string_view) { return false; }

}  // namespace conditions
