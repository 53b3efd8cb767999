// The run as JUnit XML, as CI servers read it: one testsuite for the plan,
// one testcase per step with its failure and what was heard during it.
#pragma once
#include <string>

#include "plan/runner.h"

namespace plan {

std::string junit_xml(const Runner& runner);
// False with `error` set when the file cannot be written.
bool write_junit(const std::string& path, const Runner& runner, std::string& error);
// Whether the report can be written at the end, asked before the run so that
// a wrong path does not cost a whole run; leaves a file that is there as it
// is. False with `error` set.
bool report_writable(const std::string& path, std::string& error);

}  // namespace plan
