/*
 * Checks a plan session at both ends of a run. Loading must refuse a plan that cannot be read or a
 * report path that cannot be replaced, with an exact message, and must leave the folder as it
 * found it. Writing must swap the finished JUnit report in as a new file, so the tests look at the
 * old content, the mode, the links and the folder listing. The tests share a fixture that gives
 * each one a fresh folder holding a one-step plan.
 */
#include "plan/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plan/report.h"
#include "plan/runner.h"
#include "tests/support/temp_dir.h"

namespace {

class SessionLoad : public ::testing::Test {
 protected:
  SessionLoad() { std::ofstream(dir + "/p.lua") << "step('a', function() end)\n"; }
  // Declared before dir, because members are initialized in declaration order and dir is taken
  // from it.
  fdtest::TempDir tmp;
  std::string dir = tmp.path();
};

// What keeps the plan or its report from being read or written is known
// before anything is sent, not after the whole run.
TEST_F(SessionLoad, APlanOrReportThatCannotBeUsedIsRefusedBeforeTheRun) {
  // Opening a FIFO for writing normally blocks until a reader comes, so a check that simply opened
  // the report path could hang here instead of failing.
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir + "/fifo", dir + "/fifo-link");
  // Dangling on purpose: r.xml does not exist, and a link to a missing report must still load.
  std::filesystem::create_symlink(dir + "/r.xml", dir + "/link");
  const std::string kNotAFile =
      ", not a regular file (the report is written whole to a new file that then takes its place)";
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
      {dir + "/p.lua", dir + "/link", ""},
      {dir + "/p.lua", dir + "/fifo", "--report " + dir + "/fifo: a FIFO" + kNotAFile},
      {dir + "/p.lua", dir + "/fifo-link", "--report " + dir + "/fifo-link: a FIFO" + kNotAFile},
      {dir + "/p.lua", dir, "--report " + dir + ": a directory" + kNotAFile},
      {dir + "/p.lua", "/dev/null", "--report /dev/null: a device" + kNotAFile},
      {dir + "/p.lua", "-",
       "--report - (standard output): the report is written whole to a file that then takes "
       "its place, which standard output cannot be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan + " " + c.report);
    plan::Session session;
    std::string error;
    // The result and the message must agree: a successful load leaves the error empty, a refused
    // one fills it.
    EXPECT_EQ(session.load(c.plan, c.report, error), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  // A folder where no file can be made, root or not.
  if (std::filesystem::is_directory("/sys/kernel")) {
    // sysfs refuses new files even to root, which plain permission bits would not. The reason
    // given can differ between systems, so only the start of the message is compared.
    plan::Session session;
    std::string error;
    EXPECT_FALSE(session.load(dir + "/p.lua", "/sys/kernel/r.xml", error));
    EXPECT_EQ(error.rfind("--report /sys/kernel/r.xml: ", 0), 0u) << error;
  }
  // The check leaves nothing behind where there was nothing.
  std::vector<std::string> there;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    there.push_back(e.path().filename().string());
  }
  // Directory order is unspecified, hence the sort. That r.xml is missing from the list shows that
  // neither the direct path nor the dangling link made the check leave a file.
  std::sort(there.begin(), there.end());
  EXPECT_EQ(there, (std::vector<std::string>{"fifo", "fifo-link", "link", "p.lua"}));
}

TEST_F(SessionLoad, AReportThatIsThereStaysAsItWasUntilTheEnd) {
  const std::string report = dir + "/r.xml";
  std::ofstream(report) << "last run";
  plan::Session session;
  std::string error;
  // The session is still alive when the file is read below, so the old text has to survive the
  // load itself.
  ASSERT_TRUE(session.load(dir + "/p.lua", report, error)) << error;
  std::ifstream in(report);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "last run");
}

}  // namespace

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The report appears whole in place of the last one: a reader of the last
// one goes on reading it, nothing else is left in the folder, and a link to
// the report stays a link.
TEST_F(SessionLoad, TheReportTakesThePlaceOfTheLastOneWhole) {
  plan::Runner runner({[] { return std::int64_t{0}; }, [](const std::string&) {}, {}});
  std::string error;
  ASSERT_TRUE(runner.load_text("step('a', function() end)", "p.lua", error)) << error;
  runner.wire(nullptr, nullptr);
  // The plan's only step has an empty body, so a single wait is enough to finish it.
  runner.at_wait(true);
  ASSERT_TRUE(runner.done());

  const std::string report = dir + "/r.xml";
  std::ofstream(report) << "last run";
  std::filesystem::create_symlink(report, dir + "/link.xml");
  // Opened before the write and read only after it. Replacing the file leaves this stream on the
  // old one, while truncating in place would show it the new text or nothing.
  std::ifstream last(report);
  // Fixes the expected mode whatever the caller's umask: 0666 without 022 is 0644. The mask
  // belongs to the whole process, so it is put back after the write.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(plan::write_junit(dir + "/link.xml", runner, error)) << error;
  ::umask(mask);

  EXPECT_EQ(read(report), plan::junit_xml(runner));
  std::string old;
  std::getline(last, old);
  EXPECT_EQ(old, "last run");
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.xml"));
  struct stat st {};
  ASSERT_EQ(::stat(report.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  std::vector<std::string> there;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    there.push_back(e.path().filename().string());
  }
  std::sort(there.begin(), there.end());
  // A leftover temporary file would show up here as an extra name.
  EXPECT_EQ(there, (std::vector<std::string>{"link.xml", "p.lua", "r.xml"}));
}

}  // namespace
