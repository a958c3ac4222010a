// browser.h: a real browser playing the web build, through browser.mjs.
#ifndef QUARRYFUSE_BROWSER_H
#define QUARRYFUSE_BROWSER_H

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>

#include "xsession.h"

// A browser ("chromium" or "firefox") with the site open on a server of its
// own; the game's clock starts at fake_time. Closed when this goes away.
// "webkit" (Safari's engine, with the shared memory Safari gives) and
// "webkit-stock" (WebKitGTK as shipped) run on an X server of the run's
// own, and take the mouse through X, and a burst's keys too.
struct BrowserRun {
   BrowserRun(const std::string &browser, long fake_time);
   ~BrowserRun();
   // command: one line for browser.mjs; its answer after "ok", or a test
   // failure (and "") if it answered with an error.
   std::string command(const std::string &line);
   // grab: the canvas as the game's 16-bit pixels' fields.
   Grab grab();
   bool mouse_through_x(const std::string &line);
   void burst_through_x(const std::string &steps);
   pid_t pid = -1;
   std::unique_ptr<XServer> x;  // only for WebKit
   FILE *to = nullptr;
   FILE *from = nullptr;
   std::string grab_path;
};

#endif
