// The records' stores: links and texts of four bytes that read back what they were set to,
// across blocks, beside the stores of windows that come and go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "script/records.h"

namespace {

using script::CommandLine;
using script::MenuItem;
using script::RecordStore;
using script::Text;
using script::TextStore;

class RecordStores : public ::testing::Test {
protected:
    void SetUp() override { app::reset_state(); }
    void TearDown() override { app::reset_state(); }
};

// A chain of `n` lines linked both ways, each with one command, as the loader links them.
std::vector<MenuItem*> chain(RecordStore<MenuItem>& lines, RecordStore<CommandLine>& commands,
                             TextStore& texts, int n, const std::string& tag) {
    std::vector<MenuItem*> made;
    for (int i = 0; i < n; ++i) {
        MenuItem* line = lines.add();
        line->text = texts.keep(tag + std::to_string(i));
        line->previous = made.empty() ? nullptr : made.back();
        if (!made.empty()) made.back()->next = line;
        line->commands = commands.add();
        line->commands->text = texts.keep("echo " + tag + std::to_string(i));
        made.push_back(line);
    }
    return made;
}

void expect_chain(const std::vector<MenuItem*>& made, const std::string& tag) {
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front()->previous, nullptr);
    EXPECT_EQ(made.back()->next, nullptr);
    size_t i = 0;
    for (const MenuItem* line = made.front(); line; line = line->next, ++i) {
        ASSERT_LT(i, made.size());
        ASSERT_EQ(line, made[i]);
        EXPECT_EQ(line->text, tag + std::to_string(i));
        ASSERT_NE(line->commands, nullptr);
        EXPECT_EQ(line->commands->text, "echo " + tag + std::to_string(i));
        EXPECT_EQ(line->commands->next, nullptr);
        if (i > 0) {
            EXPECT_EQ(line->previous, made[i - 1]);
        }
    }
    EXPECT_EQ(i, made.size());
}

// More records than a block holds, in the script's stores: every link reaches the record it
// was set to, forwards and back.
TEST_F(RecordStores, LinksReachEveryRecordAcrossBlocks) {
    auto& r = script::records;
    const auto made = chain(r.item_store, r.command_store, r.texts, 5000, "line ");
    expect_chain(made, "line ");
    EXPECT_EQ(r.item_store.size(), 5000u);
    EXPECT_EQ(r.item_store.last(), made.back());
}

// A window's stores, made and given back while the script's live, and others made in their
// places: every store's links and texts read what they were set to.
TEST_F(RecordStores, AWindowsRecordsComeAndGoBesideTheScripts) {
    auto& r = script::records;
    const auto script_lines = chain(r.item_store, r.command_store, r.texts, 1500, "script ");
    for (int round = 0; round < 3; ++round) {
        const std::string tag = "window " + std::to_string(round) + " ";
        RecordStore<MenuItem> lines{16};
        RecordStore<CommandLine> commands{1};
        TextStore texts{256};
        const auto window_lines = chain(lines, commands, texts, 40 + round * 100, tag);
        expect_chain(window_lines, tag);
        expect_chain(script_lines, "script ");
    }
    expect_chain(script_lines, "script ");
}

// Texts read back their bytes, from the empty one to one longer than a block (which has a
// block of its own), in a store of small blocks and in the records' own.
TEST_F(RecordStores, TextsKeepTheirBytesWhateverTheirLength) {
    auto small = std::make_unique<TextStore>(256);
    for (TextStore* store : {small.get(), &script::records.texts}) {
        std::vector<std::pair<Text, std::string>> kept;
        for (size_t n : {0, 1, 2, 100, 254, 255, 256, 300, 8191, 8192, 70000, 3}) {
            std::string bytes(n, '\0');
            for (size_t i = 0; i < n; ++i) bytes[i] = char('a' + (i * 7 + n) % 26);
            kept.emplace_back(store->keep(bytes), bytes);
        }
        for (const auto& [text, bytes] : kept) {
            EXPECT_EQ(text.size(), bytes.size());
            EXPECT_EQ(std::string_view(text), bytes) << bytes.size();
            EXPECT_EQ(text.empty(), bytes.empty());
        }
    }
    EXPECT_TRUE(Text{}.empty());
    EXPECT_EQ(std::string_view(Text{}), "");
}

// The reset between tests gives the stores' blocks back and the next records are made anew.
TEST_F(RecordStores, AResetLeavesStoresThatMakeRecordsAnew) {
    auto& r = script::records;
    chain(r.item_store, r.command_store, r.texts, 2000, "before ");
    app::reset_state();
    EXPECT_EQ(r.item_store.size(), 0u);
    EXPECT_EQ(r.item_store.last(), nullptr);
    expect_chain(chain(r.item_store, r.command_store, r.texts, 2000, "after "), "after ");
}

}  // namespace
