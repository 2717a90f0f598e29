#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace sorvanelle::platform {

void use_binary_standard_streams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace sorvanelle::platform
