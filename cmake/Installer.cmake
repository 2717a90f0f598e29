# The Windows installer: installer/sorvanelle.nsi made with Debian's makensis
# (package nsis) from the windows preset's outputs, as the target `installer`
# (build/windows/SorvanelleVPN-<version>-setup.exe). The program is staged
# without its debug information beside libwebview.dll and its licence; the
# core folder is SORVANELLE_INSTALLER_CORE_DIR (test builds: the stand-in
# core). Without makensis or the web-view library there is no installer.

set(SORVANELLE_INSTALLER_CORE_DIR "" CACHE PATH
    "Folder whose files the installer puts in bin\\ (the shipped core named by the manifest)")
find_program(SORVANELLE_MAKENSIS makensis)

function(sorvanelle_installer program)
  set(core_dir "${SORVANELLE_INSTALLER_CORE_DIR}")
  set(core_depends "")
  if(NOT core_dir AND SORVANELLE_TEST_BUILD)
    set(core_dir "${CMAKE_BINARY_DIR}/stand_ins/core-bin")
    set(core_depends stand-in-core)
  endif()
  if(NOT SORVANELLE_MAKENSIS OR NOT SORVANELLE_HAVE_WEBVIEW_LIBRARY OR NOT core_dir)
    message(STATUS "No installer: it needs makensis, the web-view library and a core folder")
    return()
  endif()
  set(stage "${CMAKE_BINARY_DIR}/installer-stage")
  set(setup "${CMAKE_BINARY_DIR}/SorvanelleVPN-${PROJECT_VERSION}-setup.exe")
  set(script "${PROJECT_SOURCE_DIR}/installer/sorvanelle.nsi")
  add_custom_command(
    OUTPUT "${setup}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${stage}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${stage}"
    COMMAND "${CMAKE_STRIP}" -o "${stage}/sorvanelle.exe" "$<TARGET_FILE:${program}>"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE_DIR:${program}>/libwebview.dll"
            "$<TARGET_FILE_DIR:${program}>/libwebview-LICENSE.txt" "${stage}"
    COMMAND "${SORVANELLE_MAKENSIS}" -V2 -NOCD "-DPROGRAM_DIR=${stage}" "-DCORE_DIR=${core_dir}"
            "-DICONS_DIR=${PROJECT_SOURCE_DIR}/icons" "-DVERSION=${PROJECT_VERSION}"
            "-DOUT_FILE=${setup}" "${script}"
    DEPENDS ${program} webview-library ${core_depends} "${script}"
    COMMENT "Making the installer with makensis"
    VERBATIM)
  add_custom_target(installer ALL DEPENDS "${setup}")
  set(SORVANELLE_INSTALLER_FILE "${setup}" CACHE INTERNAL "")
endfunction()
