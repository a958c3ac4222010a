// installed.h: the game installed as a player installs it, into a prefix
// of the tests' own, and started as its menu entry starts it.
#ifndef QUARRYFUSE_INSTALLED_H
#define QUARRYFUSE_INSTALLED_H

#include <memory>
#include <string>
#include <vector>

struct Account;  // xsession.h
struct GameRun;

// prefix: the install's folder, made once for all tests.
const std::string &prefix();

// entry_value: a key's value in the installed desktop entry.
std::string entry_value(const std::string &key);

// launch: the entry's Exec line as a menu runs it, with a home of its own,
// no ALLEGRO and the desktop's variables (env, as GameRun takes them); as
// the account's user, if one is given.
std::unique_ptr<GameRun> launch(std::vector<std::string> env, const std::string &home,
                                const Account *account = nullptr);

#endif
