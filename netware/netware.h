// Network identity: who the user is and which groups they belong to, asked of the host's
// account database and, in the directory-services build, of an LDAP directory. The rest of
// the program knows only these operations; every failure answers 0 and shows nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace netware {

// 1 when the logged-in user has the name in `argument` ("NAME" or "SERVER/NAME"); the text
// may be written into.
int user_matches(std::string& argument);
// 1 when the logged-in user is a member of the group in `argument`.
int is_group_member(std::string& argument);

// The client set-up at start (both builds); the result is not looked at.
int client_init();
// Directory-services build: the directory session at start and its release at the end.
// The bindery build has no directory; there they do nothing.
void start_directory_services();
void stop_directory_services();
// Releases what start-up obtained and forgets it (state 0), as in a fresh process.
void reset_directory_services();
// Program start: the same steps, left for the first question that needs the directory (a
// group question, or the logout), and run then, once. A menu that asks no such question
// never loads the directory's library. The answers are those of a start that ran them.
void defer_directory_services();
// A directory that did not answer is remembered in a mark in `directory` (the private
// directory of corva's session, which holds the hand-off file): while the mark is younger
// than `*seconds`, the next starts go to the host's groups at once instead of waiting for it
// again. Only the outage is remembered, never an answer, so a mark made by hand can only
// send the questions where the outage sends them. `*seconds` is read when the directory is
// first asked (the script's setting, which may still be loading); nothing is remembered in
// a directory that others can write, nor with 0 seconds. The bindery build does nothing.
void remember_outages_in(std::string directory, const uint8_t* seconds);
// Bits: 1 client, 2 conversion tables, 4 context, 8 request buffer. Reading them settles
// a deferred start.
uint16_t directory_state();

// The questions answer for the user running the program, unless a snapshot or a check names
// another account (--user NAME): then for NAME, as they would be answered for NAME itself,
// from its account on the host, or in the directory-services build from its entry in the
// directory where one answers and lets the caller read what the questions ask. Empty when
// the questions now answer for NAME; otherwise why not, as one line, and nothing changed.
std::string answer_for_user(std::string_view name);
// The questions answer for the user running the program again.
void reset_answered_user();

// Ends the workstation's network login (unbinds an open directory session).
void logout_workstation();

// True in the directory-services build.
bool has_directory_services();

}  // namespace netware
