#pragma once
// `-t -f <config>`: the configuration test the system runs before a start.

#include "arguments.h"
#include "control_file.h"

namespace stand_in_core {

// 0 for a usable configuration, 1 with the reason on standard error; the
// control file can replace the answer or make the test never end.
int test_config(const Arguments& arguments, const TestControl& control);

}  // namespace stand_in_core
