// (Being built.)
#include "script/substitution.h"

namespace script {

AnswerTable answers;
void AnswerTable::clear() { answer_count = 0; }
void AnswerTable::add(std::string, std::string, bool) { ++answer_count; }
std::string expand_text(std::string_view source) { return std::string(source.substr(0, 139)); }
bool find_answer(std::string_view, std::string& out, size_t) { out.clear(); return false; }

}  // namespace script
