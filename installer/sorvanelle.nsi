; The Windows installer of SorvanelleVPN, made with makensis from the windows
; preset's outputs (cmake --build --preset windows --target installer):
;   makensis -DPROGRAM_DIR=<folder of sorvanelle.exe> -DCORE_DIR=<core folder>
;            -DICONS_DIR=<icons/> -DVERSION=<x.y.z> -DOUT_FILE=<installer.exe>
;            sorvanelle.nsi
; Per machine under Program Files, with administrator rights (as the
; program's own manifest asks); quiet with /S. The uninstaller first lets the
; program take back what it set up (sorvanelle.exe --cleanup: the logon task,
; the network policy, the system proxy), then removes the files.

Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "SorvanelleVPN"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "Software\${PRODUCT}" "InstallDir"
Icon "${ICONS_DIR}\icon.ico"
UninstallIcon "${ICONS_DIR}\icon.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PRODUCT}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "${PRODUCT}"
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${PROGRAM_DIR}\sorvanelle.exe"
  File "${PROGRAM_DIR}\libwebview.dll"
  File "${PROGRAM_DIR}\libwebview-LICENSE.txt"
  ; The core the build's manifest names, where the program looks for it.
  SetOutPath "$INSTDIR\bin"
  File /r "${CORE_DIR}\*.*"
  SetOutPath "$INSTDIR\icons"
  File "${ICONS_DIR}\32x32.png"
  File "${ICONS_DIR}\128x128.png"
  File "${ICONS_DIR}\128x128@2x.png"
  File "${ICONS_DIR}\icon.ico"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\sorvanelle.exe" "" "$INSTDIR\icons\icon.ico"
  WriteRegStr HKLM "Software\${PRODUCT}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\icons\icon.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  ; The program's own clean-up while its files are still here: a running
  ; program exits through its tray's Exit, then the logon task, the network
  ; policy and a system proxy still naming our endpoint are taken back.
  IfFileExists "$INSTDIR\sorvanelle.exe" 0 +2
    ExecWait '"$INSTDIR\sorvanelle.exe" --cleanup'
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\sorvanelle.exe"
  Delete "$INSTDIR\libwebview.dll"
  Delete "$INSTDIR\libwebview-LICENSE.txt"
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\icons"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\${PRODUCT}"
SectionEnd
