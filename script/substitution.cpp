// %name% substitution into at most 139 characters, and the answers of the running option
// that it looks in before the environment. Values are inserted as they are and never
// scanned again.
#include "script/environment.h"
#include "script/substitution.h"

#include <algorithm>

#include "script/fields.h"

namespace script {

AnswerTable answers;

namespace {

// Overwrites every byte a text holds (its spare room included) before it is released;
// volatile so that the stores are not dropped as dead.
void wipe(std::string& text) {
    text.resize(text.capacity());  // within the present allocation
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
    text.shrink_to_fit();
}

}  // namespace

void AnswerTable::clear() {
    for (Answer& entry : entries) {
        wipe(entry.token);
        wipe(entry.answer);
        entry.typed = false;
    }
    answer_count = 0;
}

void AnswerTable::add(std::string token, std::string answer, bool typed) {
    if (answer_count <= answer_slots) {
        Answer& entry = entries[answer_count];
        wipe(entry.token);
        wipe(entry.answer);
        entry.token = std::move(token);
        entry.answer = std::move(answer);
        entry.typed = typed;
    } else {
        wipe(answer);
    }
    if (answer_count < 255) ++answer_count;
}

bool find_answer(std::string_view source, std::string& out, size_t room) {
    const int in_use = std::min<int>(answers.answer_count, answer_slots + 1);
    for (int i = 0; i < in_use; ++i) {
        const Answer& entry = answers.entries[i];
        if (entry.token.empty() || entry.answer.empty()) continue;
        if (!match_keyword(source, entry.token)) continue;
        out.assign(entry.answer, 0, room);
        return true;
    }
    out.clear();
    return false;
}

std::string expand_text(std::string_view source, size_t most) {
    std::string out;
    out.reserve(std::min(most, text_room - 1));
    std::string value;
    size_t i = 0;
    while (i < source.size() && out.size() < most) {
        if (source[i] == '%') {
            const std::string_view reference = source.substr(i);
            const size_t room = most - out.size();
            if (find_answer(reference, value, room) ||
                script::get_parent_variable(reference, value, room)) {
                out.append(value, 0, room);
                const size_t closing = source.find('%', i + 1);
                i = closing == std::string_view::npos ? source.size() : closing + 1;
                continue;
            }
        }
        out.push_back(source[i]);
        ++i;
    }
    return out;
}

}  // namespace script
