// (Being built.)
#include "script/directives.h"

namespace script {

void run_directive(std::string_view, ScriptFile&) {}
void include_script(std::string_view, bool) {}

}  // namespace script
