#include "plan/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

class SessionLoad : public ::testing::Test {
 protected:
  SessionLoad() { std::ofstream(dir + "/p.lua") << "step('a', function() end)\n"; }
  fdtest::TempDir tmp;
  std::string dir = tmp.path();
};

// What keeps the plan or its report from being read or written is known
// before anything is sent, not after the whole run.
TEST_F(SessionLoad, APlanOrReportThatCannotBeUsedIsRefusedBeforeTheRun) {
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string plan, report, error;  // error empty: it loads
  };
  const Case cases[] = {
      {dir + "/p.lua", "", ""},
      {dir + "/p.lua", dir + "/r.xml", ""},
      {dir + "/none.lua", "", dir + "/none.lua: No such file or directory"},
      {dir, "", dir + ": Is a directory"},
      {dir + "/p.lua", dir + "/no/r.xml",
       "--report " + dir + "/no/r.xml: No such file or directory"},
      {dir + "/p.lua", dir + "/fifo", "--report " + dir + "/fifo: No such device or address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan + " " + c.report);
    plan::Session session;
    std::string error;
    EXPECT_EQ(session.load(c.plan, c.report, error), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  // The check leaves nothing behind where there was nothing.
  EXPECT_FALSE(std::filesystem::exists(dir + "/r.xml"));
}

TEST_F(SessionLoad, AReportThatIsThereStaysAsItWasUntilTheEnd) {
  const std::string report = dir + "/r.xml";
  std::ofstream(report) << "last run";
  plan::Session session;
  std::string error;
  ASSERT_TRUE(session.load(dir + "/p.lua", report, error)) << error;
  std::ifstream in(report);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "last run");
}

}  // namespace
