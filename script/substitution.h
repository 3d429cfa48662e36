// %name% substitution: answers of the running option first, then the environment. Also the
// AnswerTable, which lives for one run of one option.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace script {

constexpr size_t text_room = 140;  // buffers of substituted text: 139 characters at most
constexpr int answer_slots = 9;

struct Answer {
    std::string token;   // '%' NAME '%'
    std::string answer;  // may be empty
    // Typed by the user: the hand-off writer quotes it as one shell word. Values from the
    // script (choice lines) or the program (a drive name) are written as they stand.
    bool typed = false;
};

struct AnswerTable {
    Answer entries[answer_slots + 1];  // one past the nine, so a tenth can be seen and refused
    uint8_t answer_count = 0;
    // Typed passwords and answers are wiped when released.
    void clear();
    // Appends an entry; a tenth is counted but not kept beyond the table.
    void add(std::string token, std::string answer, bool typed = false);
};
extern AnswerTable answers;

// Substitutes `source` into at most `most` characters (139 unless a caller needs a file
// name's room).
std::string expand_text(std::string_view source, size_t most = text_room - 1);
// At a '%' of `source`: the first answer whose token is a prefix there (letters in either
// case) and whose value is not empty; the substitution and the hand-off writer both use it.
const Answer* answer_at(std::string_view source);
// That answer's value, cut to `room`.
bool find_answer(std::string_view source, std::string& out, size_t room);

}  // namespace script
