// browser.h: a real browser playing the web build, through browser.mjs.
#ifndef QUARRYFUSE_BROWSER_H
#define QUARRYFUSE_BROWSER_H

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "xsession.h"

// A browser ("chromium" or "firefox") with the site open on a server of its
// own; the game's clock starts at fake_time. Closed when this goes away.
struct BrowserRun {
   BrowserRun(const std::string &browser, long fake_time);
   ~BrowserRun();
   // command: one line for browser.mjs; its answer after "ok", or a test
   // failure (and "") if it answered with an error.
   std::string command(const std::string &line);
   // grab: the canvas as the game's 16-bit pixels' fields.
   Grab grab();
   pid_t pid = -1;
   FILE *to = nullptr;
   FILE *from = nullptr;
   std::string grab_path;
};

#endif
