// installed.cpp: a temporary-prefix install and the menu entry's command.

#include "installed.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "xsession.h"  // after gtest: X defines None and Bool

const std::string &prefix()
{
   static const std::string dir = [] {
      std::string d = temp_dir();
      chmod(d.c_str(), 0755);  // open to every user, as a system's install is
      std::string command = std::string("'") + CMAKE_PATH + "' --install '" + BUILD_DIR +
                            "' --prefix '" + d + "' > /dev/null";
      if (system(command.c_str()) != 0)
         throw std::runtime_error("cannot install into " + d);
      return d;
   }();
   return dir;
}

std::string entry_value(const std::string &key)
{
   std::ifstream entry(prefix() + "/share/applications/" + DESKTOP_ENTRY);
   std::string line;
   while (std::getline(entry, line))
      if (line.compare(0, key.size() + 1, key + "=") == 0)
         return line.substr(key.size() + 1);
   return "";
}

// Ours is a single word, a command looked for on PATH, where the install
// put the games directory.
std::unique_ptr<GameRun> launch(std::vector<std::string> env, const std::string &home,
                                const Account *account)
{
   std::string exec = entry_value("Exec");
   EXPECT_EQ(exec.find_first_of(" %\"'"), std::string::npos) << "Exec=" << exec;
   std::string games = prefix() + "/games";
   env.insert(env.end(), {"HOME=" + home, "ALLEGRO", "PATH=" + games + ":" + getenv("PATH")});
   return std::make_unique<GameRun>(env, std::vector<std::string>{}, games + "/" + exec, account);
}
