// The Windows desktop program: everything happens in the run step.
#include <windows.h>

#include "shell/win32/run_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return sorvanelle::shell::win32::run_app();
}
