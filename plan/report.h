// The run as JUnit XML, as CI servers read it: one testsuite for the plan,
// with how the run ended, and one testcase per step the plan names, with
// its verdict and what was heard and printed during it.
#pragma once
#include <string>
#include <string_view>

#include "plan/runner.h"

namespace plan {

// The steps by their verdicts; a step's error counts as failed where the
// run's output gives only passed, failed and skipped.
struct Counts {
  int passed = 0, failed = 0, errors = 0, skipped = 0;
};
Counts counts(const Runner& runner);

// Text as XML allows it: invalid UTF-8 and the characters XML does not
// allow (control characters, NUL) each become U+FFFD.
std::string xml_text(std::string_view bytes);

std::string junit_xml(const Runner& runner);
// Written whole into a new file beside `path`, which then takes its place:
// the path holds the last report or this one, never a part of one. False
// with `error` set when the file cannot be written.
bool write_junit(const std::string& path, const Runner& runner, std::string& error);
// Whether the report can be written so at the end, asked before the run so
// that a wrong path does not cost a whole run: a regular file or none, in a
// folder where a file can be made. Leaves a file that is there as it is.
// False with `error` set.
bool report_writable(const std::string& path, std::string& error);

}  // namespace plan
