; Wenderlow's installer for Windows: one user installs the game without
; administrator rights, into %LOCALAPPDATA%\Programs\Wenderlow by default,
; with a Start-menu shortcut and an entry in Apps & features.
;
; packaging/windows/package.py builds it from the staged files (see there):
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0 -DVERSION4=1.0.0.0 -DSTAGE=... -DOUTFILE=... Wenderlow.nsi
;
; The game reads its pictures from files\ below its working folder, so the
; shortcut starts it in the install folder.

Unicode true
; This is a 64-bit game; a 64-bit installer also sees the 64-bit registry.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
; No file dates in the installer: the same files give the same bytes.
SetDateSave off

!ifndef VERSION | VERSION4 | STAGE | OUTFILE
  !error "define VERSION, VERSION4, STAGE and OUTFILE (packaging/windows/package.py does)"
!endif

; Apps & features' list for this user, and the game's entry in it.
!define UNINSTALL_LIST "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_LIST}\Wenderlow"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\Wenderlow.lnk"
!define PUBLISHER "The Wenderlow developers"
; The class of the game's window (backends/win32/Win32Platform.h), by which
; a running game is found.
!define GAME_WINDOW_CLASS "WenderlowGameWindow"

Name "Wenderlow"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Wenderlow"
; An upgrade goes where the earlier version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Wenderlow ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "Wenderlow"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Wenderlow ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include "${STAGE}\installer\payload.nsh"

!define MUI_ICON "${STAGE}\installer\Wenderlow.ico"
!define MUI_UNICON "${STAGE}\installer\Wenderlow.ico"
!define MUI_ABORTWARNING

; Both licences are permissive: they are shown, not agreed to.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(GameLicenceBottom)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\Wenderlow\LICENSE.txt"
!define MUI_PAGE_HEADER_SUBTEXT "$(FontLicenceSubtitle)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(FontLicenceBottom)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\Wenderlow\FONT-LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the default; the system's language picks the other.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString GameRunning ${LANG_ENGLISH} "Wenderlow is running. Close the game, then press Retry."
LangString GameRunning ${LANG_JAPANESE} "Wenderlow が起動しています。ゲームを終了してから「再試行」を押してください。"
LangString GameLicenceBottom ${LANG_ENGLISH} "Wenderlow is free software under these terms."
LangString GameLicenceBottom ${LANG_JAPANESE} "Wenderlow は、この条件のもとで自由に使えるソフトウェアです。"
LangString FontLicenceSubtitle ${LANG_ENGLISH} "The font built into Wenderlow comes under these terms."
LangString FontLicenceSubtitle ${LANG_JAPANESE} "Wenderlow に組みこまれたフォントの使用条件です。"
LangString FontLicenceBottom ${LANG_ENGLISH} "The font is free software under the SIL Open Font License 1.1."
LangString FontLicenceBottom ${LANG_JAPANESE} "このフォントは SIL Open Font License 1.1 のもとで自由に使えます。"
LangString RemovingOld ${LANG_ENGLISH} "Removing the earlier version from $OldLocation"
LangString RemovingOld ${LANG_JAPANESE} "以前のバージョンを $OldLocation から削除しています"
LangString OldNotRemoved ${LANG_ENGLISH} "The earlier version of Wenderlow in $OldLocation could not be removed."
LangString OldNotRemoved ${LANG_JAPANESE} "$OldLocation にある以前の Wenderlow を削除できませんでした。"

; Where an earlier version is installed, and the folder its installer made.
Var OldLocation
Var OldMadeFolder
; What this installer makes beyond its own files, kept in the entry for
; the uninstaller: the outermost folder of $INSTDIR that did not exist (""
; when $INSTDIR did), removed up to when empty; and 1 when the user had no
; Apps & features list yet, removed again when nothing else is listed.
Var MadeFolder
Var MadeList

; Waits while the game runs: the player closes it and retries, or cancels.
; Silent, it gives up at once.
!macro WAIT_WHILE_GAME_RUNS
  ${Do}
    FindWindow $0 "${GAME_WINDOW_CLASS}"
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(GameRunning)" /SD IDCANCEL IDRETRY +2
    Abort
  ${Loop}
!macroend

; Removes the folders from FOLDER up to TOP (its outermost made folder),
; each only when empty.
!macro REMOVE_MADE_FOLDERS FOLDER TOP
  ${If} ${TOP} != ""
    StrCpy $R7 ${FOLDER}
    ${Do}
      RMDir $R7
      ${If} $R7 == ${TOP}
        ${Break}
      ${EndIf}
      ${GetParent} $R7 $R7
    ${LoopUntil} $R7 == ""
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext current
  !insertmacro WAIT_WHILE_GAME_RUNS
FunctionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro WAIT_WHILE_GAME_RUNS
FunctionEnd

; An earlier version goes first, by its own uninstaller, so that one copy
; and one entry remain, wherever the new one goes.
Function RemoveEarlierVersion
  ReadRegStr $OldLocation HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $OldLocation == ""
  ${OrIfNot} ${FileExists} "$OldLocation\${UNINSTALLER}"
    Return
  ${EndIf}
  ReadRegStr $OldMadeFolder HKCU "${UNINSTALL_KEY}" "MadeFolder"
  DetailPrint "$(RemovingOld)"
  ; Run in place (_?=): it then returns when done. The folder after _?= is
  ; the rest of the line, unquoted.
  ClearErrors
  ExecWait '"$OldLocation\${UNINSTALLER}" /S _?=$OldLocation' $1
  ${If} ${Errors}
  ${OrIf} $1 <> 0
    MessageBox MB_OK|MB_ICONSTOP "$(OldNotRemoved)" /SD IDOK
    Abort
  ${EndIf}
  Delete "$OldLocation\${UNINSTALLER}"
  !insertmacro REMOVE_MADE_FOLDERS $OldLocation $OldMadeFolder
FunctionEnd

Function FindWhatToMake
  ClearErrors
  EnumRegKey $0 HKCU "${UNINSTALL_LIST}" 0
  ${If} ${Errors}
    StrCpy $MadeList 1
  ${Else}
    StrCpy $MadeList 0
  ${EndIf}
  StrCpy $MadeFolder ""
  StrCpy $R7 $INSTDIR
  ${DoWhile} $R7 != ""
    ${If} ${FileExists} "$R7\*.*"
      ${Break}
    ${EndIf}
    StrCpy $MadeFolder $R7
    ${GetParent} $R7 $R7
  ${Loop}
FunctionEnd

Section
  ; The game may have been started while the pages were up.
  !insertmacro WAIT_WHILE_GAME_RUNS
  Call RemoveEarlierVersion
  Call FindWhatToMake

  !insertmacro WENDERLOW_INSTALL_PAYLOAD
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The shortcut's working folder is the output folder at this point.
  SetOutPath $INSTDIR
  CreateShortCut "${SHORTCUT}" "$INSTDIR\Wenderlow.exe" "" "$INSTDIR\Wenderlow.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Wenderlow"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Wenderlow.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" $INSTDIR
  WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeFolder" $MadeFolder
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeList" $MadeList
  ${GetSize} $INSTDIR "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro WAIT_WHILE_GAME_RUNS
  ; The entry and the shortcut belong to this copy only when the entry
  ; names its folder.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    ReadRegStr $MadeFolder HKCU "${UNINSTALL_KEY}" "MadeFolder"
    ReadRegDWORD $MadeList HKCU "${UNINSTALL_KEY}" "MadeList"
    Delete "${SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${If} $MadeList = 1
      DeleteRegKey /ifempty HKCU "${UNINSTALL_LIST}"
    ${EndIf}
  ${Else}
    StrCpy $MadeFolder ""
  ${EndIf}
  !insertmacro WENDERLOW_REMOVE_PAYLOAD
  Delete "$INSTDIR\${UNINSTALLER}"
  !insertmacro REMOVE_MADE_FOLDERS $INSTDIR $MadeFolder
SectionEnd
