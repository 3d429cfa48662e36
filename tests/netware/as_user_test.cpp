// The other half of answers_as_user: when the questions are in the environment, this test
// asks them and prints the answers; otherwise it has nothing to do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "netware/netware.h"
#include "as_user.h"
#include "support/netware_fixture.h"

namespace netware_tests {

namespace {
// The two variable names are the contract between the halves: answers_as_user sets them for the
// copy and AnswersFromEnvironment reads them. MARK picks the answers out of whatever else the copy
// prints, such as the test framework's own lines.
constexpr const char* QUESTIONS = "CORVALIS_TEST_QUESTIONS";
constexpr const char* START = "CORVALIS_TEST_START_DIRECTORY";
constexpr const char* MARK = "ANSWERS:";
}  // namespace

// Each question travels as one line, the kind followed directly by the argument: {'u', "anne"} and
// {'m', "STAFF"} become "uanne" and "mSTAFF". An argument must therefore hold no line feed, or it
// would be read back as two questions.
std::vector<int> answers_as_user(unsigned uid, unsigned gid, const std::vector<Question>& questions,
                                 bool start_directory,
                                 const std::vector<std::pair<std::string, std::string>>& env) {
    std::string text;
    for (const auto& q : questions) text += std::string(1, q.kind) + q.argument + "\n";
    int status = 0;
    auto all_env = env;
    all_env.push_back({QUESTIONS, text});
    all_env.push_back({START, start_directory ? "1" : "0"});
    const std::string output =
        support::run_as_user(uid, gid, "AsAnotherUser.AnswersFromEnvironment", all_env, &status);
    const size_t at = output.find(MARK);
    // A zero status is not enough: a copy that skipped its test also exits with zero, but prints
    // no mark.
    if (status != 0 || at == std::string::npos) {
        ADD_FAILURE() << "the copy as uid " << uid << " failed:\n" << output;
        return {};
    }
    std::vector<int> answers;
    // The text taken runs from just after the mark to the end of that line, so "ANSWERS: 1 0"
    // leaves " 1 0", and the extraction skips the blanks.
    std::istringstream line(output.substr(at + std::string(MARK).size(),
                                          output.find('\n', at) - at - std::string(MARK).size()));
    for (int a; line >> a;) answers.push_back(a);
    return answers;
}

TEST(AsAnotherUser, AnswersFromEnvironment) {
    const char* questions = std::getenv(QUESTIONS);
    if (!questions) GTEST_SKIP() << "only run by answers_as_user";
    const char* start = std::getenv(START);
    if (start && std::string(start) == "1") netware::start_directory_services();
    std::istringstream in(questions);
    std::string answers;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::string argument = line.substr(1);
        // Any kind other than 'u' is asked as a group question.
        const int answer = line[0] == 'u' ? netware::user_matches(argument)
                                          : netware::is_group_member(argument);
        answers += " " + std::to_string(answer);
    }
    netware::stop_directory_services();
    std::cout << MARK << answers << "\n";
}

}  // namespace netware_tests
