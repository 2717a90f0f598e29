#pragma once
// `-f <config>`: the running core. Opens its listeners on 127.0.0.1 and serves
// until it is killed, or until the control file tells it to exit.

#include "arguments.h"
#include "control_file.h"

namespace stand_in_core {

// The process exit code: 1 when the configuration is unusable or a port
// cannot be bound, the control file's code for an early exit.
int run_core(const Arguments& arguments, const Control& control);

}  // namespace stand_in_core
