; Halora's installer for Windows, built with NSIS by make-dist.sh:
;   makensis -DVERSION=<version> -DEXE=<Halora.exe> -DICON=<Halora.ico>
;            -DWIZARD=<164 x 314 BMP> -DOUTFILE=<setup.exe>
;            [-DSIGN=<sign.sh> -DPLUGINS=<folder of signed plugins>] Halora.nsi
; With SIGN, the uninstaller and the installer are signed as they are written,
; and the plugin DLLs they unpack into their temporary folder (System,
; nsDialogs) are taken from PLUGINS, where make-dist.sh signed copies of
; NSIS's own.
; It installs for the current user alone, without administrator rights, into
; the user's own programs folder (an upgrade goes into the folder of the
; installed copy, which its uninstall entry names), adds a Start-menu shortcut and an entry in
; the user's list of installed programs. A 64-bit installer for a 64-bit
; program. Its texts are Russian, like the program's. /S installs and
; uninstalls silently. A folder the install cannot write into is refused
; with the reason when the user leaves the folder page, or at once when
; silent; the uninstall entry carries the day of the install and the
; maker's site ("Uninstall Registry Key").
; A Halora started from the installation folder holds Halora.exe: before
; replacing or removing it, both close that Halora the way its own window's
; close does (it ends with exit code 0), after asking unless they run
; silently. If Halora.exe still cannot be replaced or removed, they stop and
; say so; the uninstaller keeps the entry in the list of installed programs
; until its files are gone.

Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; Drawn at the screen's own resolution, sharp at 150 % and above, instead of
; stretched by the system.
ManifestDPIAware true

!ifdef PLUGINS
  !addplugindir /amd64-unicode "${PLUGINS}"
!endif

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Halora"

Name "Halora"
OutFile "${OUTFILE}"
; The folder: the one given with /D, else that of the installed copy, else
; the user's programs folder.
InstallDir "$LOCALAPPDATA\Programs\Halora"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Kolmeta"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!ifdef SIGN
  !finalize '"${SIGN}" "%1"' = 0
  !uninstfinalize '"${SIGN}" "%1"' = 0
!endif

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "Halora"
VIAddVersionKey /LANG=1049 "CompanyName" "Kolmeta"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка Halora"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Copyright (C) 2026 Kolmeta"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define DIRECTORY_TEXT "Halora будет установлена в указанную папку. Чтобы выбрать другую, нажмите «Обзор…»."
!define MUI_DIRECTORYPAGE_TEXT_TOP "${DIRECTORY_TEXT}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Halora.exe"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveFolderPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; ---------------------------------------------------------------- a running Halora

!define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
!define SYNCHRONIZE 0x100000
!define CLOSE_WAIT_MS 10000

!macro HALORA_RUNNING un
; $R0: the application window of a Halora started from $INSTDIR, 0 if there
; is none; $R1: a handle to that Halora's process, to wait on and close.
Function ${un}FindHalora
  StrCpy $R0 0
  ${Do}
    FindWindow $R0 "TApplication" "" 0 $R0
    ${If} $R0 P= 0
      ${ExitDo}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R2)'
    IntOp $R3 ${SYNCHRONIZE} | ${PROCESS_QUERY_LIMITED_INFORMATION}
    System::Call 'kernel32::OpenProcess(i R3, i 0, i R2) p .R1'
    ${If} $R1 P<> 0
      System::Call 'kernel32::QueryFullProcessImageNameW(p R1, i 0, w .R3, *i ${NSIS_MAX_STRLEN}) i .R4'
      ${If} $R4 <> 0
      ${AndIf} $R3 == "$INSTDIR\Halora.exe"
        Return
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p R1)'
    ${EndIf}
  ${Loop}
FunctionEnd

; Closes every Halora started from $INSTDIR after asking $0 (OK closes it,
; Cancel stops here: $0 becomes "cancel"); a silent run closes it without
; asking. Each gets its window's close message and is waited for.
Function ${un}CloseHalora
  Call ${un}FindHalora
  ${If} $R0 P= 0
    StrCpy $0 ""
    Return
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p R1)'
  MessageBox MB_OKCANCEL|MB_ICONINFORMATION $0 /SD IDOK IDOK close
  StrCpy $0 "cancel"
  Return
close:
  StrCpy $0 ""
  ${Do}
    Call ${un}FindHalora
    ${If} $R0 P= 0
      ${ExitDo}
    ${EndIf}
    SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=${CLOSE_WAIT_MS}
    System::Call 'kernel32::WaitForSingleObject(p R1, i ${CLOSE_WAIT_MS}) i .R2'
    System::Call 'kernel32::CloseHandle(p R1)'
    ${If} $R2 <> 0
      ${ExitDo}  ; it did not end: what holds Halora.exe is reported by the caller
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro HALORA_RUNNING ""
!insertmacro HALORA_RUNNING "un."

; ---------------------------------------------------------------- the folder

!define NOT_WRITABLE "Halora нельзя установить в $INSTDIR: у вас нет права записи в эту папку (для папок вроде Program Files нужны права администратора). Выберите папку в своём профиле, например $LOCALAPPDATA\Programs\Halora."

; $R9: "" if the install can write into $INSTDIR, else why not. Tried the way
; the install writes: the folder made where it is missing (with the folders
; above it that are missing), a file written in it, then the file and the
; folders it made removed again. Windows refuses the write in Program Files
; to an installer without elevation; under a drive root a standard user may
; make a folder but no file.
Function CheckFolder
  StrCpy $R9 ""
  ; $R8: the nearest folder of $INSTDIR that exists.
  StrCpy $R8 "$INSTDIR"
  ${DoUntil} ${FileExists} "$R8\*.*"
    ${GetParent} "$R8" $R8
    ${If} $R8 == ""
      Return  ; no such drive: the page's own check says so
    ${EndIf}
  ${Loop}
  ; Each ${Errors} test clears the flag it reads.
  ClearErrors
  CreateDirectory "$INSTDIR"
  ${If} ${Errors}
    StrCpy $R9 "${NOT_WRITABLE}"
  ${Else}
    FileOpen $R7 "$INSTDIR\halora-write-check.tmp" w
    ${If} ${Errors}
      StrCpy $R9 "${NOT_WRITABLE}"
    ${Else}
      FileClose $R7
      Delete "$INSTDIR\halora-write-check.tmp"
    ${EndIf}
  ${EndIf}
  StrCpy $R7 "$INSTDIR"
  ${DoWhile} $R7 != $R8
    RMDir "$R7"
    ${GetParent} "$R7" $R7
  ${Loop}
FunctionEnd

; On leaving the folder page, not at every change of its text: a folder the
; install cannot write into is refused with the reason, and the page stays.
Function LeaveFolderPage
  Call CheckFolder
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONSTOP "$R9"
    Abort
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------- sections

Section
  SetShellVarContext current
  ; A silent install with /D names its folder without the page, and is
  ; checked the same way.
  ${If} ${Silent}
    Call CheckFolder
    ${If} $R9 != ""
      MessageBox MB_OK|MB_ICONSTOP "$R9" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${EndIf}
  StrCpy $0 "Halora запущена. Закрыть её и продолжить установку?"
  Call CloseHalora
  ${If} $0 == "cancel"
    Abort
  ${EndIf}
  ; Halora.exe must be free to replace, or NSIS asks to abort, retry or ignore.
  ${If} ${FileExists} "$INSTDIR\Halora.exe"
    ClearErrors
    FileOpen $1 "$INSTDIR\Halora.exe" a
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "Не удалось заменить $INSTDIR\Halora.exe: файл занят. Закройте Halora и запустите установку снова." /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
    FileClose $1
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=Halora.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Halora.lnk" "$INSTDIR\Halora.exe" "" "$INSTDIR\Halora.exe" 0

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetTime} "" "L" $3 $4 $5 $6 $7 $8 $9  ; day, month, year, ... of today
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Halora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kolmeta"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Halora.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$5$4$3"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "https://kolmeta.ru"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!macro DELETE_OR_STOP file
  Delete "${file}"
  ${If} ${FileExists} "${file}"
    MessageBox MB_OK|MB_ICONSTOP "Не удалось удалить ${file}. Halora удалена не полностью: закройте то, что держит этот файл, и запустите удаление снова." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
!macroend

Section "Uninstall"
  SetShellVarContext current
  StrCpy $0 "Halora запущена. Закрыть её и продолжить удаление?"
  Call un.CloseHalora
  ${If} $0 == "cancel"
    Abort
  ${EndIf}
  ; The entry in the list of installed programs stays until the files are
  ; gone, so that what is left can be removed again.
  !insertmacro DELETE_OR_STOP "$INSTDIR\Halora.exe"
  !insertmacro DELETE_OR_STOP "$INSTDIR\Uninstall.exe"
  Delete "$SMPROGRAMS\Halora.lnk"
  RMDir "$INSTDIR"
  ; The programs folder goes too if Halora was all it held.
  RMDir "$LOCALAPPDATA\Programs"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The user's list of programs goes too if the installer made it for Halora.
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
SectionEnd
