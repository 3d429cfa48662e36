// The '#' directives of a script, carried out while it is read.
#pragma once

#include <string_view>

namespace script {

struct ScriptFile;

// Carries out a directive line (with its '#'); `file` is the file being read, so that a
// conditional section can read ahead in it.
void run_directive(std::string_view line, ScriptFile& file);
// The keyword of the directive that a line (with its '#') is carried out as, in the form of
// the dispatch table ("palette", "default ", "f" for a function key …); empty when none
// matches (the line is a syntax error).
std::string_view directive_keyword(std::string_view line);
// "#include" and "#include_if_exist": reads another file in place of the directive.
void include_script(std::string_view directive, bool must_exist);

}  // namespace script
