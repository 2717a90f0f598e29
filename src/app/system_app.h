#pragma once
// The application handle of the running program, over the real platform.

#include "settings/app.h"

namespace sorvanelle::app {

// Points every resolver of `app` at this machine's folders and facts. The
// resource folder is the executable's folder, where the installer puts the
// shipped resources.
void use_system_services(App& app);

}  // namespace sorvanelle::app
