#pragma once

namespace sorvanelle::platform {

// Makes standard output and error write bytes as given. The Windows C runtime
// opens them in text mode, which turns every "\n" into "\r\n" and so changes
// answers that scripts compare byte for byte.
void use_binary_standard_streams();

}  // namespace sorvanelle::platform
