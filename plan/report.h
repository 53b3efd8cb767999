// The run as JUnit XML, as CI servers read it: one testsuite for the plan,
// one testcase per step with its failure and what was heard during it.
#pragma once
#include <string>

#include "plan/runner.h"

namespace plan {

std::string junit_xml(const Runner& runner);
// False with `error` set when the file cannot be written.
bool write_junit(const std::string& path, const Runner& runner, std::string& error);

}  // namespace plan
