// Navigation over the lines of the shown menu: wrap-around, dividers, line numbers.
#include <gtest/gtest.h>

#include "interaction/navigation.h"
#include "screen/windows.h"
#include "support/interaction_fixture.h"

namespace {

using namespace interaction_support;

// Checks how the highlight's next place is found in the shown menu. The functions read the top
// window's menu and current item and return a line without moving the highlight, so each test
// places it first with at() or by setting the item. Option searches pass over dividers and wrap at
// both ends, while find_line goes by number alone.
struct Navigation : Fixture {
    script::Menu* menu = nullptr;
    std::vector<script::MenuItem*> line;  // line[n] is line n; line[0] unused
    void SetUp() override {
        Fixture::SetUp();
        // 1 divider, 2 A, 3 B, 4 divider, 5 C, 6 divider
        menu = make_menu("Main");
        line.push_back(nullptr);
        line.push_back(add_divider(menu, "top"));
        line.push_back(add_option(menu, "Alpha", {"a"}));
        line.push_back(add_option(menu, "Beta", {"b"}));
        line.push_back(add_divider(menu));
        line.push_back(add_option(menu, "Gamma", {"c"}));
        line.push_back(add_divider(menu, "end"));
        show_by_hand(menu, 10, 4);
    }
    void at(int n) { screen::top_level()->item = line[size_t(n)]; }
};

TEST_F(Navigation, FirstAndLastSkipDividers) {
    EXPECT_EQ(interaction::first_option(), line[2]);
    at(3);
    EXPECT_EQ(interaction::last_option(), line[5]);
}

TEST_F(Navigation, NextAndPreviousWrapOverDividers) {
    struct Case { int from; int next; int previous; };
    for (Case c : {Case{2, 3, 5}, Case{3, 5, 2}, Case{5, 2, 3}}) {
        at(c.from);
        EXPECT_EQ(interaction::next_option(), line[size_t(c.next)]) << "from " << c.from;
        EXPECT_EQ(interaction::previous_option(), line[size_t(c.previous)]) << "from " << c.from;
    }
}

TEST_F(Navigation, FindLineWalksBothWaysAndMayGiveDivider) {
    at(3);
    EXPECT_EQ(interaction::find_line(1), line[1]);
    EXPECT_EQ(interaction::find_line(6), line[6]);
    EXPECT_EQ(interaction::find_line(2), line[2]);
    at(5);
    EXPECT_EQ(interaction::find_line(4), line[4]);
}

TEST_F(Navigation, FindLineBeyondTheCountKeepsTheCurrentLine) {
    at(3);
    // The menu ends at 6. A number past it gives back the current line, not null, so the result
    // can be used as the highlight.
    EXPECT_EQ(interaction::find_line(7), line[3]);
    EXPECT_EQ(interaction::find_line(255), line[3]);
}

TEST_F(Navigation, MenuWithoutOptionsGivesNone) {
    script::Menu* empty = make_menu("Empty");
    add_divider(empty, "x");
    // Swaps the menu under the open window; the item must change with it, or the search would
    // start in the old menu.
    screen::top_level()->menu = empty;
    screen::top_level()->item = empty->first_item;
    EXPECT_EQ(interaction::first_option(), nullptr);
    EXPECT_EQ(interaction::last_option(), nullptr);
    // With no option to stop at, the search must end after one round instead of circling for ever.
    EXPECT_EQ(interaction::next_option(), nullptr);
    EXPECT_EQ(interaction::previous_option(), nullptr);
}

TEST_F(Navigation, SingleOptionWrapsToItself) {
    script::Menu* one = make_menu("One");
    add_divider(one);
    script::MenuItem* only = add_option(one, "Only", {"x"});
    add_divider(one);
    screen::top_level()->menu = one;
    screen::top_level()->item = only;
    // The round includes the starting line, so a lone option between two dividers finds itself in
    // both directions.
    EXPECT_EQ(interaction::next_option(), only);
    EXPECT_EQ(interaction::previous_option(), only);
}

}  // namespace
