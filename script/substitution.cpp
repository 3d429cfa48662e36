// %name% substitution into at most 139 characters, and the answers of the running option
// that it looks in before the environment. Values are inserted as they are and never
// scanned again.
#include "script/environment.h"
#include "script/substitution.h"

#include <algorithm>

#include "platform/passwords.h"
#include "platform/text.h"
#include "script/fields.h"

namespace script {

// Replaces %name% references in one pass over the source, copying a percent sign that matches
// nothing as an ordinary character. Lookups share one table of answers, which add() fills in
// order, so the earliest usable match wins.
AnswerTable answers;

namespace {

// Every byte overwritten, then the room given back.
void release(std::string& text) {
    platform::wipe(text);
    text.shrink_to_fit();
}

}  // namespace

void AnswerTable::clear() {
    for (Answer& entry : entries) {
        release(entry.token);
        release(entry.answer);
        entry.typed = false;
    }
    answer_count = 0;
}

void AnswerTable::add(std::string token, std::string answer, bool typed) {
    if (answer_count <= answer_slots) {
        Answer& entry = entries[answer_count];
        // Released before the assignments below, which could otherwise drop the old bytes unwiped.
        release(entry.token);
        release(entry.answer);
        entry.token = std::move(token);
        entry.answer = std::move(answer);
        entry.typed = typed;
    } else {
        release(answer);
    }
    // Stops at 255: wrapping to 0 would make the next add() overwrite the first entry.
    if (answer_count < 255) ++answer_count;
}

const Answer* answer_at(std::string_view source) {
    // The count can run past the array, so the search is capped at the ten entries that exist.
    const int in_use = std::min<int>(answers.answer_count, answer_slots + 1);
    for (int i = 0; i < in_use; ++i) {
        const Answer& entry = answers.entries[i];
        // An empty answer is passed over, which lets a later entry or the environment supply the
        // value.
        if (entry.token.empty() || entry.answer.empty()) continue;
        if (match_keyword(source, entry.token)) return &entry;
    }
    return nullptr;
}

bool find_answer(std::string_view source, std::string& out, size_t room) {
    if (const Answer* entry = answer_at(source)) {
        out.assign(entry->answer, 0, room);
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
    bool cut = false;
    while (i < source.size() && out.size() < most) {
        if (source[i] == '%') {
            const std::string_view reference = source.substr(i);
            const size_t room = most - out.size();
            if (find_answer(reference, value, room) ||
                script::get_parent_variable(reference, value, room)) {
                cut = cut || value.size() >= room;
                out.append(value, 0, room);
                const size_t closing = source.find('%', i + 1);
                i = closing == std::string_view::npos ? source.size() : closing + 1;
                continue;
            }
        }
        out.push_back(source[i]);
        ++i;
    }
    // A text cut at its room never ends in half a character.
    if (cut || i < source.size()) out.resize(platform::whole_characters(out));
    return out;
}

}  // namespace script
