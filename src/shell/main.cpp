// The desktop program: everything happens in the run step.
#include "shell/run_app.h"

int main() {
  return sorvanelle::shell::run_app();
}
