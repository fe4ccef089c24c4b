; The Windows installer: puts the screen saver that fits the machine into the
; Windows system folder, where the Screen Saver Settings list every .scr, and
; registers an uninstaller. scripts/package-windows.sh builds it:
;
;   makensis -DVERSION=3.32 -DVI_VERSION=3.32.0.0 -DSCR64=... -DSCR32=...
;            -DLICENSE_FILE=LICENSE.txt -DICON=kestrane.ico -DOUTFILE=setup.exe
;            kestrane.nsi
;
; Command line: /S installs silently; /S /MAKECURRENT also makes Kestrane the
; current screen saver, which a silent install otherwise never does. The
; uninstaller takes /S too.

!macro Required define
  !ifndef ${define}
    !error "define ${define} with -D${define}=..."
  !endif
!macroend
!insertmacro Required VERSION
!insertmacro Required VI_VERSION
!insertmacro Required SCR64
!insertmacro Required SCR32
!insertmacro Required LICENSE_FILE
!insertmacro Required ICON
!insertmacro Required OUTFILE

Unicode true
SetCompressor /SOLID lzma
; Both files go to places only administrators may write to.
RequestExecutionLevel admin
ManifestDPIAware true
ManifestSupportedOS all

!define PRODUCT "Kestrane"
!define PUBLISHER "the Kestrane developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
; SPIF_UPDATEINIFILE | SPIF_SENDCHANGE: store it, and tell running programs.
!define SPIF_STORE_AND_TELL 3

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Only the uninstaller and the licence go here: the saver itself must be in
; the system folder.
InstallDir "$PROGRAMFILES64\Kestrane"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Kestrane Screen Saver"
VIAddVersionKey /LANG=1033 "CompanyName" "The Kestrane developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) the Kestrane developers"
VIAddVersionKey /LANG=1033 "FileDescription" "Kestrane Screen Saver Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Setup will install the Kestrane screen saver ${VERSION} into the Windows system folder, \
where the Screen Saver Settings find it.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_INSTFILES
; Whoever runs the installer by hand most likely wants to see the saver, so
; the box starts ticked; it can be unticked before Finish.
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Make Kestrane my screen saver"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION MakeCurrent
!define MUI_FINISHPAGE_TEXT "Kestrane is installed. Its speed is set in the Screen Saver Settings: \
choose Kestrane, then Settings."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; File system redirection is a setting of the calling thread, and sections
; run on a thread of their own, apart from .onInit and the pages: every
; piece of code that touches the system folder turns it off itself. The
; installer is a 32-bit program, so with it on, $SYSDIR would lead into
; SysWOW64 on 64-bit Windows.
!macro SystemFolderAsIs
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
  ${EndIf}
!macroend
!macro SystemFolderRedirected
  ${If} ${RunningX64}
    ${EnableX64FSRedirection}
  ${EndIf}
!macroend

; FileSizeInto <variable> <path>: the file's size in bytes, 0 if it cannot be read.
!macro FileSizeInto variable path
  StrCpy ${variable} 0
  ClearErrors
  FileOpen $R9 "${path}" r
  ${IfNot} ${Errors}
    FileSeek $R9 0 END ${variable}
    FileClose $R9
  ${EndIf}
!macroend

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Kestrane"
  !insertmacro SystemFolderAsIs
  SetOutPath "$SYSDIR"
  ; The 64-bit build on x86-64 Windows. Everywhere else the 32-bit one:
  ; ARM64 Windows runs x86 programs on every version, x64 ones only on some.
  ${If} ${IsNativeAMD64}
    File "/oname=kestrane.scr" "${SCR64}"
  ${Else}
    File "/oname=kestrane.scr" "${SCR32}"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=LICENSE.txt" "${LICENSE_FILE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !insertmacro FileSizeInto $0 "$SYSDIR\kestrane.scr"
  !insertmacro FileSizeInto $1 "$INSTDIR\LICENSE.txt"
  !insertmacro FileSizeInto $2 "$INSTDIR\uninstall.exe"
  IntOp $0 $0 + $1
  IntOp $0 $0 + $2
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  !insertmacro SystemFolderRedirected

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kestrane Screen Saver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; A silent install leaves the user's choice of screen saver alone unless
  ; asked to change it.
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/MAKECURRENT" $1
    ${IfNot} ${Errors}
      Call MakeCurrent
    ${EndIf}
  ${EndIf}
SectionEnd

; The same setting the Screen Saver Settings write: the saver's path, in the
; short form Windows itself stores, and the saver switched on.
Function MakeCurrent
  !insertmacro SystemFolderAsIs
  GetFullPathName /SHORT $0 "$SYSDIR\kestrane.scr"
  !insertmacro SystemFolderRedirected
  ${If} $0 == ""
    StrCpy $0 "$SYSDIR\kestrane.scr"
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $0
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_STORE_AND_TELL})"
FunctionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro SystemFolderAsIs
  ; The short form only exists while the file does.
  StrCpy $0 "$SYSDIR\kestrane.scr"
  GetFullPathName /SHORT $1 $0

  ; A setting that names this saver would name a missing file; one that
  ; names another saver, or another copy of this one, is the user's.
  ReadRegStr $2 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $2 != ""
    ${If} $2 == $0
    ${OrIf} $2 == $1
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
      System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i 0, p 0, i ${SPIF_STORE_AND_TELL})"
    ${EndIf}
  ${EndIf}

  Delete /REBOOTOK "$SYSDIR\kestrane.scr"
  !insertmacro SystemFolderRedirected
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
