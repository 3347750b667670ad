; The Pogoda installer: the program, its readmes and notices under Program Files, a Start menu
; entry and an uninstaller registered with Windows. make_release.py defines VERSION (a.b.c.d),
; STAGE (the folder holding the files) and OUTFILE.
Unicode true
SetCompressor /SOLID lzma
; Installed files get the installation's time, so the installer's bytes do not depend on the
; build's file times.
SetDateSave off
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pogoda"

Name "Pogoda"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Pogoda"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "Pogoda"
VIAddVersionKey /LANG=1049 "CompanyName" "Korvana"
VIAddVersionKey /LANG=1049 "FileDescription" "Pogoda installer"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"
!define MUI_FINISHPAGE_RUN "$INSTDIR\pogoda.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\pogoda.exe"
  File "${STAGE}\readme-ru.txt"
  File "${STAGE}\readme-en.txt"
  File "${STAGE}\THIRD-PARTY-NOTICES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Pogoda.lnk" "$INSTDIR\pogoda.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Pogoda"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Korvana"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pogoda.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Pogoda.lnk"
  Delete "$INSTDIR\pogoda.exe"
  Delete "$INSTDIR\readme-ru.txt"
  Delete "$INSTDIR\readme-en.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  ; A picture file that a failed fetch left behind when the program was killed.
  Delete "$INSTDIR\gis.png"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
