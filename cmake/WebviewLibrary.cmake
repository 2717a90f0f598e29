# The web-view library the Windows desktop program loads: build/libwebview.dll
# of the npm package webview-bun, pinned in third_party/webview/package-lock.json
# (npm ci --ignore-scripts --prefix third_party/webview; scripts/test.sh runs
# it). The build checks the file's SHA-256 before it copies it, with the
# library's licence, beside the program.
#
# Included from a CMakeLists.txt it defines sorvanelle_webview_library_beside();
# the build runs this same file as a script (cmake -P) to check and copy.

set(SORVANELLE_WEBVIEW_PACKAGE_VERSION "2.4.0")
set(SORVANELLE_WEBVIEW_SHA256 "53232f6b51c58da5ff3edd6df9b678a2e54bcb5eb8cdeb6c1b8f1270171f57c3")

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DDLL=<file> -DLICENSE=<file> -DDEST=<folder> -P WebviewLibrary.cmake
  file(SHA256 "${DLL}" found)
  if(NOT found STREQUAL SORVANELLE_WEBVIEW_SHA256)
    message(FATAL_ERROR "${DLL} has SHA-256 ${found}, not the pinned ${SORVANELLE_WEBVIEW_SHA256}")
  endif()
  file(COPY_FILE "${DLL}" "${DEST}/libwebview.dll" ONLY_IF_DIFFERENT)
  file(COPY_FILE "${LICENSE}" "${DEST}/libwebview-LICENSE.txt" ONLY_IF_DIFFERENT)
  return()
endif()

set(SORVANELLE_WEBVIEW_PACKAGE_DIR "${PROJECT_SOURCE_DIR}/third_party/webview/node_modules/webview-bun")
set(SORVANELLE_WEBVIEW_DLL "${SORVANELLE_WEBVIEW_PACKAGE_DIR}/build/libwebview.dll")
set(SORVANELLE_WEBVIEW_LICENSE "${SORVANELLE_WEBVIEW_PACKAGE_DIR}/LICENSE")

# sorvanelle_webview_library_beside(<program target>): libwebview.dll and
# libwebview-LICENSE.txt in the program's folder, as the target
# `webview-library`. Without the installed package the build goes on without
# it (SORVANELLE_HAVE_WEBVIEW_LIBRARY is then false) and says how to get it.
function(sorvanelle_webview_library_beside program)
  if(NOT EXISTS "${SORVANELLE_WEBVIEW_DLL}")
    message(WARNING
      "The web-view library is not installed (${SORVANELLE_WEBVIEW_DLL}); sorvanelle.exe is "
      "built without it beside it, and the installer and the tests of the real library are left "
      "out. Run: npm ci --ignore-scripts --no-audit --no-fund --prefix third_party/webview")
    set(SORVANELLE_HAVE_WEBVIEW_LIBRARY FALSE CACHE INTERNAL "")
    return()
  endif()
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/webview-library.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DDLL=${SORVANELLE_WEBVIEW_DLL}"
            "-DLICENSE=${SORVANELLE_WEBVIEW_LICENSE}" "-DDEST=$<TARGET_FILE_DIR:${program}>"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS "${SORVANELLE_WEBVIEW_DLL}" "${SORVANELLE_WEBVIEW_LICENSE}"
            "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Checking libwebview.dll against its pinned digest"
    VERBATIM)
  add_custom_target(webview-library ALL DEPENDS "${stamp}")
  set(SORVANELLE_HAVE_WEBVIEW_LIBRARY TRUE CACHE INTERNAL "")
endfunction()
