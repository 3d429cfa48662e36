// Conditional sections, at load time among the script's lines and at run time among an
// option's command lines, and the existence test behind "#if_exist".
#pragma once

#include <string_view>

namespace script {
struct ScriptFile;
struct CommandLine;
}

namespace conditions {

enum class Test { COMPARE, MEMBER, USERNAME, EXIST };
enum class Moment { LOAD, RUN };

// Whether the condition holds. `text` is the whole directive or command, already
// substituted (for example "if_member SALES" or "#if_member SALES").
bool evaluate_condition(Test test, std::string_view text, Moment moment);

// What a line is to the sections, as a skip counts them: one of the four openers ("#if ",
// "#if_member", "#if_username", "#if_exist"), "#else", "#endif", or none of them.
enum class SectionLine { NONE, OPENS, ELSE, ENDIF };
SectionLine section_line(std::string_view line);

// Load time: reads lines of `file` up to the matching "#else" or "#endif" (consumed) or the
// end of the file.
void skip_section(script::ScriptFile& file);
// Run time: the matching "#else" or "#endif" of an option's command lines, looked for from the
// line after `from` on; nullptr when the list runs out.
script::CommandLine* skip_commands(const script::CommandLine* from);

// A file that can be opened for reading or an existing directory.
bool path_exists(std::string_view path);

}  // namespace conditions
