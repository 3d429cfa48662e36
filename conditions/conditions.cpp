// Conditional sections: the four tests on a substituted directive or command, the skip of a
// failing section (at load time through the script file, at run time along the option's
// command list), and the existence test. There is no stack of open sections: a skip counts
// nested openers forward to its own "#else" or "#endif".
#include "conditions/conditions.h"

#include <string>

#include "app/fatal.h"
#include "netware/netware.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "script/fields.h"
#include "script/reader.h"
#include "script/records.h"

namespace conditions {

using script::Message;
namespace {

size_t skip_blanks(std::string_view text, size_t pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    return pos;
}

bool compare(std::string_view operand, Moment moment) {
    const size_t op = operand.find_first_of("!=");
    if (op == std::string_view::npos) {
        // A single value: an unresolved reference still begins with '%'.
        if (operand.empty()) return moment == Moment::LOAD;
        return operand[0] != '%';
    }
    std::string_view left = operand.substr(0, op);
    while (!left.empty() && left.back() == ' ') left.remove_suffix(1);
    size_t right_at = op + 1;
    const bool differ = operand[op] == '!';
    if (differ) {
        if (right_at >= operand.size() || operand[right_at] != '=')
            app::fatal_error(Message::SYNTAX_ERROR);
        ++right_at;
    } else if (right_at < operand.size() && operand[right_at] == '=') {
        ++right_at;
    }
    const std::string_view right = operand.substr(skip_blanks(operand, right_at));
    return platform::same_ascii_letters(left, right) != differ;
}

// One line of a skip: true when it ends the skip.
bool ends_skip(std::string_view line, uint8_t& depth) {
    const SectionLine kind = section_line(line);
    if (kind == SectionLine::ENDIF) {
        if (depth == 0) return true;
        --depth;
    }
    if (depth == 0 && kind == SectionLine::ELSE) return true;
    if (kind == SectionLine::OPENS) ++depth;
    return false;
}

}  // namespace

SectionLine section_line(std::string_view line) {
    // All of them begin "#e" or "#i", in either case.
    if (line.size() < 2 || line[0] != '#' || ((line[1] | 0x20) != 'e' && (line[1] | 0x20) != 'i'))
        return SectionLine::NONE;
    if (script::match_keyword(line, "#endif")) return SectionLine::ENDIF;
    if (script::match_keyword(line, "#else")) return SectionLine::ELSE;
    if (script::match_keyword(line, "#if ") || script::match_keyword(line, "#if_member") ||
        script::match_keyword(line, "#if_username") || script::match_keyword(line, "#if_exist"))
        return SectionLine::OPENS;
    return SectionLine::NONE;
}

bool evaluate_condition(Test test, std::string_view text, Moment moment) {
    std::string_view operand = text.substr(script::skip_word(text));
    if (test == Test::COMPARE) return compare(operand, moment);
    bool negated = false;
    if (!operand.empty() && operand[0] == '!') {
        negated = true;
        operand.remove_prefix(1);
    }
    bool holds = false;
    std::string argument(operand);
    switch (test) {
        case Test::MEMBER: holds = netware::is_group_member(argument) == 1; break;
        case Test::USERNAME: holds = netware::user_matches(argument) == 1; break;
        case Test::EXIST: holds = path_exists(operand); break;
        case Test::COMPARE: break;
    }
    return holds != negated;
}

void skip_section(script::ScriptFile& file) {
    uint8_t depth = 0;
    script::ScriptLine line;
    // The end of this file ends the skip; an including file reads on.
    script::LoadWatcher* const watcher = script::loader.watcher;
    while (script::read_script_line(file, line)) {
        const std::string_view text = line.text();
        if (watcher && !text.empty() && text[0] == '#') watcher->directive_skipped(text);
        if (ends_skip(text, depth)) return;
    }
}

script::CommandLine* skip_commands(const script::CommandLine* from) {
    uint8_t depth = 0;
    for (script::CommandLine* line = from ? from->next : nullptr; line; line = line->next)
        if (ends_skip(line->text, depth)) return line;
    return nullptr;
}

bool path_exists(std::string_view path) { return platform::path_exists(std::string(path)); }

}  // namespace conditions
