; Kelmtor's setup for 64-bit Windows: a per-user install without administrator
; rights into %LOCALAPPDATA%\Programs\Kelmtor, with a Start-menu entry and an
; entry in the user's "Installed apps". Made by scripts/build-windows.sh:
;   makensis -DVERSION=0.1.0 -DDIST=<the program's folder> -DFILES=<lists> -DOUT=<exe> kelmtor.nsi
; where FILES holds install-files.nsh and uninstall-files.nsh, the program's
; files one by one (uninstalling removes those and no others).
; Silent: kelmtor-setup-x64.exe /S [/D=FOLDER]; "Uninstall Kelmtor.exe" /S
; keeps the user's files, /S /REMOVEUSERFILES removes them too.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define APP "Kelmtor"
!define PUBLISHER "The Kelmtor developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelmtor"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALLER "Uninstall Kelmtor.exe"
!define VC_REDIST_URL "https://aka.ms/vs/17/release/vc_redist.x64.exe"

Name "${APP}"
Caption "${APP} ${VERSION} Setup"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\Kelmtor"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APP}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${APP} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${DIST}/assets/kelmtor.ico"
!define MUI_UNICON "${DIST}/assets/kelmtor.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kelmtor.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Kelmtor"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the README"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_WELCOMEPAGE_TEXT "Setup installs Kelmtor ${VERSION} for you alone, into a folder of your own: it needs no administrator rights.$\r$\n$\r$\nKelmtor turns your webcam into a touch-free pointer and shortcut device.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "Kelmtor's program files are removed. Your own files stay unless you tick them."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The inference library needs Microsoft's C++ runtime, which cannot come with
; the program: without it, the user learns what to install, and from where.
Function CheckVcRuntime
  StrCpy $0 ""
  ${IfNot} ${FileExists} "$SYSDIR\MSVCP140.dll"
    StrCpy $0 "$0 MSVCP140.dll"
  ${EndIf}
  ${IfNot} ${FileExists} "$SYSDIR\VCRUNTIME140.dll"
    StrCpy $0 "$0 VCRUNTIME140.dll"
  ${EndIf}
  ${IfNot} ${FileExists} "$SYSDIR\VCRUNTIME140_1.dll"
    StrCpy $0 "$0 VCRUNTIME140_1.dll"
  ${EndIf}
  ${If} $0 != ""
    DetailPrint "Missing from Windows:$0"
    MessageBox MB_OK|MB_ICONINFORMATION "Kelmtor's hand tracking needs Microsoft's Visual C++ Redistributable (x64), which this computer lacks (missing:$0).$\r$\n$\r$\nKelmtor is installed all the same. Install $\"Microsoft Visual C++ Redistributable for Visual Studio 2015-2022 (x64)$\" from Microsoft (${VC_REDIST_URL}) before you start it." /SD IDOK
  ${EndIf}
FunctionEnd

Section "Kelmtor" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES}/install-files.nsh"
  ; Tells the program it was installed: it then keeps the user's files in the
  ; user's own folders, not here.
  FileOpen $1 "$INSTDIR\installed.ini" w
  FileWrite $1 "; Written by Kelmtor's setup. Kelmtor keeps your settings and training files$\r$\n"
  FileWrite $1 "; in %APPDATA%\Kelmtor, its logs in %LOCALAPPDATA%\Kelmtor and screenshots in$\r$\n"
  FileWrite $1 "; Pictures\Kelmtor.$\r$\n[installed]$\r$\nversion = ${VERSION}$\r$\n"
  FileClose $1
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\Kelmtor.lnk" "$INSTDIR\kelmtor.exe" "" "$INSTDIR\kelmtor.exe" 0 \
    SW_SHOWNORMAL "" "Touch-free pointer and shortcuts from a webcam"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelmtor.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  Call CheckVcRuntime
SectionEnd

Section "un.Kelmtor" SecUnProgram
  SectionIn RO
  ; "Start with the desktop" names this program: the entry goes with it.
  ReadRegStr $0 HKCU "${RUN_KEY}" "Kelmtor"
  ${If} $0 != ""
    DeleteRegValue HKCU "${RUN_KEY}" "Kelmtor"
  ${EndIf}
  Delete "$SMPROGRAMS\Kelmtor.lnk"
  !include "${FILES}/uninstall-files.nsh"
  Delete "$INSTDIR\installed.ini"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Your settings, logs, training progress and screenshots" SecUnUserFiles
  RMDir /r "$APPDATA\Kelmtor"
  RMDir /r "$LOCALAPPDATA\Kelmtor"
  RMDir /r "$PICTURES\Kelmtor"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecUnProgram} "Kelmtor's program files, its Start-menu entry and its login entry."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecUnUserFiles} "Your settings and training files (%APPDATA%\Kelmtor), the logs (%LOCALAPPDATA%\Kelmtor) and the screenshots in Pictures\Kelmtor."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEUSERFILES" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecUnUserFiles} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
