// Prints the page's init script for fixed secrets (nonce "n", token given as
// the first argument), for init_script_test.mjs.
#include <cstdio>

#include "app/page_document.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string script = sorvanelle::app::page_init_script({"n", argv[1]});
  std::fwrite(script.data(), 1, script.size(), stdout);
  return 0;
}
