// Asking the identity questions in a copy of this test program run as another user.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace netware_tests {

// One question: 'u' for the user-name test, 'm' for the group test, and its argument.
struct Question {
    char kind;
    std::string argument;
};

// The answers, in order, of a copy of this program run as uid/gid with no supplementary
// groups, with the extra environment; with `start_directory`, directory services are
// started there first. Empty when the copy could not be run.
std::vector<int> answers_as_user(unsigned uid, unsigned gid, const std::vector<Question>& questions,
                                 bool start_directory,
                                 const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace netware_tests
