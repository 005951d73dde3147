; The Windows installer: vorlane.exe and vorlane-convert.exe, a Start menu shortcut, the game's
; file kinds opening in Vorlane, and, when chosen, vorlane-convert on the Path. It installs for
; the user who runs it without administrator rights (the user's programs folder, HKCU), or for
; everyone when run as administrator (Program Files, HKLM). Made by scripts/build-windows.sh:
;
;   makensis -DVERSION=2.0.0 -DSTAGE=DIR -DPATH_ENTRY=EXE -DOUTFILE=SETUP.EXE vorlane.nsi
;
; STAGE holds vorlane.exe, vorlane-convert.exe, LICENSE.txt and README.txt; PATH_ENTRY is the
; built vorlane-path-entry.exe. The paths are absolute: makensis works in this folder. Silent
; use, as docs/platforms.md says:
;
;   SETUP.EXE /S [/AllUsers | /CurrentUser] [/AddToPath=yes|no] [/D=FOLDER]
;   "FOLDER\uninstall.exe" /S

Unicode true
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma
AllowSkipFiles off

!macro VorlaneRequire NAME
  !ifndef ${NAME}
    !error "makensis needs -D${NAME}=...: scripts/build-windows.sh passes VERSION, STAGE, PATH_ENTRY and OUTFILE"
  !endif
!macroend
!insertmacro VorlaneRequire VERSION
!insertmacro VorlaneRequire STAGE
!insertmacro VorlaneRequire PATH_ENTRY
!insertmacro VorlaneRequire OUTFILE

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include WordFunc.nsh

!define PUBLISHER "the Vorlane authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlane"
!define APP_KEY "Software\Vorlane"
; What the installer remembers for an upgrade and the uninstaller (the Path choice, what it
; replaced); kept apart from anything the program may keep under its own key.
!define STATE_KEY "${APP_KEY}\Installer"
!define CAPABILITIES_KEY "${APP_KEY}\Capabilities"
!define CLASSES "Software\Classes"
!define APPLICATION_KEY "${CLASSES}\Applications\vorlane.exe"
!define APP_PATHS_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\vorlane.exe"
!define SHCNE_ASSOCCHANGED 0x08000000
!define KEY_READ 0x20019
!define ERROR_ELEVATION_REQUIRED 740

; Explorer's thumbnails of the game's files come from a handler DLL with its own include; it is
; built in when the include is there, and the build then passes the DLL's path.
!if /FileExists "thumbnail_handler.nsh"
  !ifndef VORLANE_THUMBNAIL_DLL
    !error "thumbnail_handler.nsh is there: pass the handler's DLL with -DVORLANE_THUMBNAIL_DLL=PATH"
  !endif
  !include "thumbnail_handler.nsh"
  !define VORLANE_THUMBNAILS
  !define THUMBNAIL_DLL_NAME "vorlane-thumbnails.dll"
!endif

Name "Vorlane"
OutFile "${OUTFILE}"
BrandingText "Vorlane ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Vorlane"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Vorlane ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

; The file kinds, one row each: extension, ProgID, the name Explorer shows, and whether a
; double-click opens it (default) or Vorlane is only offered under "Open with" (openwith).
; ".raw" is also a camera format, so it is never taken.
!macro VorlaneFileKinds MACRO
  !insertmacro ${MACRO} ".pak" "Vorlane.LogoPak" "Tomb Raider logo" default
  !insertmacro ${MACRO} ".str" "Vorlane.ScreenPack" "TR5 level screens" default
  !insertmacro ${MACRO} ".pc" "Vorlane.Font" "TRLE font" default
  !insertmacro ${MACRO} ".raw" "Vorlane.Raw" "Tomb Raider logo or sky RAW image" openwith
  !insertmacro ${MACRO} ".bmp" "Vorlane.Bmp" "BMP image" openwith
  !insertmacro ${MACRO} ".png" "Vorlane.Png" "PNG image" openwith
!macroend

Var AllUsers   ; 1: for everyone (HKLM, Program Files); 0: for the user running it
Var Admin      ; 1 when the installer runs with administrator rights
Var ModeGiven  ; 1 when the command line chose the mode
Var DirGiven   ; 1 when /D= chose the folder
Var PathGiven  ; "yes" or "no" from /AddToPath=, else empty
Var Previous   ; the folder of a Vorlane already installed in the chosen mode
Var PathOurs   ; 1 while the Path holds the folder because an installer of ours put it there
Var Scope      ; "user" or "machine", for vorlane-path-entry
Var ModeDialog
Var ModeForMe
Var ModeForAll

!define MUI_ICON "../../app/resources/mainicon.ico"
!define MUI_UNICON "../../app/resources/mainicon.ico"
!define MUI_COMPONENTSPAGE_SMALLDESC

Page custom ModePageShow ModePageLeave
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE DirectoryPagePre
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Vorlane"
!define MUI_FINISHPAGE_RUN_FUNCTION RunVorlane
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---- The parts shared by the installer and the uninstaller -------------------------------------

!macro VorlaneSharedFunctions PREFIX
  ; Explorer reads the associations, names and icons again at once.
  Function ${PREFIX}NotifyShell
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
  FunctionEnd

  ; Runs vorlane-path-entry ACTION on the folder; leaves its exit status on the stack
  ; (0 changed, 1 nothing to do, 2 or "error" failed).
  Function ${PREFIX}PathEntry
    Exch $0  ; the action
    Push $1
    InitPluginsDir
    File "/oname=$PLUGINSDIR\vorlane-path-entry.exe" "${PATH_ENTRY}"
    nsExec::ExecToLog '"$PLUGINSDIR\vorlane-path-entry.exe" $0 $Scope "$INSTDIR"'
    Pop $1
    ${If} $1 != 0
    ${AndIf} $1 != 1
      DetailPrint "The Path could not be changed ($1)."
      MessageBox MB_OK|MB_ICONEXCLAMATION "The Path could not be changed; the folder $INSTDIR is left as it was there." /SD IDOK
    ${EndIf}
    StrCpy $0 $1
    Pop $1
    Exch $0
  FunctionEnd
!macroend
!insertmacro VorlaneSharedFunctions ""
!insertmacro VorlaneSharedFunctions "un."

; ---- Install ------------------------------------------------------------------------------------

; Keys a fresh Windows may lack: the ones the installer makes are noted, and the uninstaller
; deletes them again once nothing else is in them.
!macro VorlaneNoteNewKey KEY
  Push "${KEY}"
  Call NoteNewKey
!macroend

Function NoteNewKey
  Exch $0
  Push $1
  Push $2
  ${If} $AllUsers == 1
    StrCpy $1 -2147483646  ; HKEY_LOCAL_MACHINE
  ${Else}
    StrCpy $1 -2147483647  ; HKEY_CURRENT_USER
  ${EndIf}
  System::Call 'advapi32::RegOpenKeyExW(p r1, w r0, i 0, i ${KEY_READ}, *p .r2) i .r1'
  ${If} $1 == 0
    System::Call 'advapi32::RegCloseKey(p r2)'
  ${Else}
    WriteRegDWORD SHCTX "${STATE_KEY}\CreatedKeys" $0 1
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

!macro InstallKind EXT PROGID NAME ROLE
  !insertmacro VorlaneNoteNewKey "${CLASSES}\${EXT}"
  !insertmacro VorlaneNoteNewKey "${CLASSES}\${EXT}\OpenWithProgids"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}" "" "${NAME}"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\vorlane.exe,0"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\vorlane.exe" "%1"'
  WriteRegNone SHCTX "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}"
  WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" "${EXT}" ""
  WriteRegStr SHCTX "${CAPABILITIES_KEY}\FileAssociations" "${EXT}" "${PROGID}"
  !if "${ROLE}" == "default"
    Push "${EXT}"
    Push "${PROGID}"
    Call TakeDefault
  !endif
!macroend

; Makes the ProgID the extension's default, keeping the one it replaces for the uninstaller.
Function TakeDefault
  Exch $1  ; ProgID
  Exch
  Exch $0  ; extension
  Push $2
  ReadRegStr $2 SHCTX "${CLASSES}\$0" ""
  ${If} $2 != ""
  ${AndIf} $2 != $1
    WriteRegStr SHCTX "${STATE_KEY}\ReplacedDefaults" $0 $2
  ${EndIf}
  WriteRegStr SHCTX "${CLASSES}\$0" "" $1
  Pop $2
  Pop $0
  Pop $1
FunctionEnd

Section "Vorlane" SecMain
  SectionIn RO
  ; Installed elsewhere before (a new /D=): that copy goes first, so one stays.
  ${If} $Previous != ""
  ${AndIf} $Previous != $INSTDIR
  ${AndIf} ${FileExists} "$Previous\uninstall.exe"
    DetailPrint "Removing the Vorlane in $Previous"
    ExecWait '"$Previous\uninstall.exe" /S _?=$Previous' $0
    ${If} $0 != 0
      Abort "The Vorlane in $Previous could not be removed ($0)."
    ${EndIf}
    Delete "$Previous\uninstall.exe"
    RMDir "$Previous"
    StrCpy $PathOurs 0
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}/vorlane.exe"
  File "${STAGE}/vorlane-convert.exe"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Vorlane.lnk" "$INSTDIR\vorlane.exe" "" "$INSTDIR\vorlane.exe" 0 SW_SHOWNORMAL "" \
    "Open Tomb Raider logos, screen packs, fonts and skies"

  !insertmacro VorlaneNoteNewKey "${CLASSES}"
  !insertmacro VorlaneNoteNewKey "${CLASSES}\Applications"
  !insertmacro VorlaneNoteNewKey "Software\RegisteredApplications"
  !insertmacro VorlaneNoteNewKey "Software\Microsoft\Windows\CurrentVersion\App Paths"
  !insertmacro VorlaneNoteNewKey "Software\Microsoft\Windows\CurrentVersion\Uninstall"
  WriteRegStr SHCTX "${APPLICATION_KEY}" "FriendlyAppName" "Vorlane"
  WriteRegStr SHCTX "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\vorlane.exe,0"
  WriteRegStr SHCTX "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\vorlane.exe" "%1"'
  !insertmacro VorlaneFileKinds InstallKind
  ; Settings' "Default apps" lists Vorlane with the kinds it opens.
  WriteRegStr SHCTX "${CAPABILITIES_KEY}" "ApplicationName" "Vorlane"
  WriteRegStr SHCTX "${CAPABILITIES_KEY}" "ApplicationDescription" \
    "Opens Tomb Raider logos, screen packs, fonts and skies, and saves them as PNG or BMP and back."
  WriteRegStr SHCTX "Software\RegisteredApplications" "Vorlane" "${CAPABILITIES_KEY}"
  ; "vorlane" in the Run box.
  WriteRegStr SHCTX "${APP_PATHS_KEY}" "" "$INSTDIR\vorlane.exe"

  !ifdef VORLANE_THUMBNAILS
    File "/oname=${THUMBNAIL_DLL_NAME}" "${VORLANE_THUMBNAIL_DLL}"
    ; A user's own classes may hold no CLSID key yet.
    !insertmacro VorlaneNoteNewKey "${CLASSES}\CLSID"
    !insertmacro VorlaneRegisterThumbnailHandler "$INSTDIR\${THUMBNAIL_DLL_NAME}"
  !endif

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Vorlane"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vorlane.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${WordFind} "${VERSION}" "." "+1" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VersionMajor" $0
  ${WordFind} "${VERSION}" "." "+2" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VersionMinor" $0
  ; In KiB, as Windows shows it: what this section put in the folder, and the uninstaller.
  SectionGetSize ${SecMain} $0
  ${GetSize} "$INSTDIR" "/M=uninstall.exe /S=0K /G=0" $1 $2 $3
  IntOp $0 $0 + $1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "vorlane-convert on the Path" SecPath
  Push "add"
  Call PathEntry
  Pop $0
  ${If} $0 == 0
    StrCpy $PathOurs 1
  ${EndIf}
SectionEnd

Section "-Finish"
  ; Unticked on an upgrade: the entry an earlier install added goes.
  ${IfNot} ${SectionIsSelected} ${SecPath}
  ${AndIf} $PathOurs == 1
    Push "remove"
    Call PathEntry
    Pop $0
    ${If} $0 == 0
    ${OrIf} $0 == 1
      StrCpy $PathOurs 0
    ${EndIf}
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecPath}
    WriteRegDWORD SHCTX "${STATE_KEY}" "AddToPath" 1
  ${Else}
    WriteRegDWORD SHCTX "${STATE_KEY}" "AddToPath" 0
  ${EndIf}
  WriteRegDWORD SHCTX "${STATE_KEY}" "PathEntry" $PathOurs
  Call NotifyShell
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} "Vorlane and vorlane-convert, a Start menu shortcut, and the game's files (.pak, .str, .pc) opening in Vorlane; Vorlane is offered under Open with for .raw, .bmp and .png."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Adds the folder to your Path, so that vorlane-convert runs from any command prompt."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ; /D= is the only way $INSTDIR is set this early.
  ${If} $INSTDIR != ""
    StrCpy $DirGiven 1
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $Admin 1
  ${EndIf}

  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    StrCpy $ModeGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
    StrCpy $ModeGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/AddToPath=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "yes"
    ${OrIf} $R1 == "no"
      StrCpy $PathGiven $R1
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP "/AddToPath= takes yes or no." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}

  ; An upgrade keeps the mode of what is installed: the user's own copy first.
  ${If} $ModeGiven != 1
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
    ${AndIf} $1 != ""
      StrCpy $AllUsers 1
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 1
  ${AndIf} $Admin != 1
    MessageBox MB_OK|MB_ICONSTOP "Installing Vorlane for everyone who uses this computer needs administrator rights: run this installer as administrator, or with /CurrentUser for yourself alone." /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
  Call ApplyMode
FunctionEnd

; Sets the shell's context, the folder and the Path choice for the mode, from what is installed
; in that mode when there is something.
Function ApplyMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $Scope "machine"
  ${Else}
    SetShellVarContext current
    StrCpy $Scope "user"
  ${EndIf}
  ReadRegStr $Previous SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $DirGiven != 1
    ${If} $Previous != ""
      StrCpy $INSTDIR $Previous
    ${ElseIf} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\Vorlane"
    ${Else}
      GetKnownFolderPath $0 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB}  ; FOLDERID_UserProgramFiles
      ${If} $0 == ""
        StrCpy $0 "$LOCALAPPDATA\Programs"
      ${EndIf}
      StrCpy $INSTDIR "$0\Vorlane"
    ${EndIf}
  ${EndIf}

  ClearErrors
  ReadRegDWORD $PathOurs SHCTX "${STATE_KEY}" "PathEntry"
  ${If} ${Errors}
    StrCpy $PathOurs 0
  ${EndIf}
  ; The command line's choice, else the one made last time, else off.
  ReadRegDWORD $0 SHCTX "${STATE_KEY}" "AddToPath"
  ${If} $PathGiven == "yes"
    StrCpy $0 1
  ${ElseIf} $PathGiven == "no"
    StrCpy $0 0
  ${EndIf}
  ${If} $0 == 1
    !insertmacro SelectSection ${SecPath}
  ${Else}
    !insertmacro UnselectSection ${SecPath}
  ${EndIf}
FunctionEnd

; Who to install for: asked only of an administrator, and not on an upgrade.
Function ModePageShow
  ${If} $Admin != 1
  ${OrIf} $ModeGiven == 1
    Abort
  ${EndIf}
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} "$0$1" != ""
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Who uses Vorlane" "Install Vorlane for yourself, or for everyone who uses this computer."
  nsDialogs::Create 1018
  Pop $ModeDialog
  ${NSD_CreateLabel} 0 0 100% 24u "Vorlane can be installed for you alone, in your own programs folder, or for every user of this computer, in Program Files."
  Pop $0
  ${NSD_CreateRadioButton} 10u 34u 100% 12u "Only for &me"
  Pop $ModeForMe
  ${NSD_CreateRadioButton} 10u 50u 100% 12u "For &everyone who uses this computer"
  Pop $ModeForAll
  ${If} $AllUsers == 1
    ${NSD_Check} $ModeForAll
  ${Else}
    ${NSD_Check} $ModeForMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeForAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call ApplyMode
FunctionEnd

; An upgrade stays in its folder.
Function DirectoryPagePre
  ${If} $Previous != ""
    Abort
  ${EndIf}
FunctionEnd

; Started from an installer running as administrator, Vorlane would run as administrator too
; (and Explorer could not drop files on it); Explorer starts it with the user's own rights.
Function RunVorlane
  ${If} $AllUsers == 1
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\vorlane.exe"'
  ${Else}
    Exec '"$INSTDIR\vorlane.exe"'
  ${EndIf}
FunctionEnd

; ---- Uninstall ----------------------------------------------------------------------------------

Function un.onInit
  ; Installed for everyone when the machine's entry names this folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 1
    SetShellVarContext all
    StrCpy $Scope "machine"
  ${Else}
    StrCpy $AllUsers 0
    SetShellVarContext current
    StrCpy $Scope "user"
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $AllUsers == 1
  ${AndIf} $0 != "Admin"
    ; Settings starts the uninstaller with the user's own rights: ask for the administrator's.
    ${IfNot} ${Silent}
      ExecShell "runas" "$INSTDIR\uninstall.exe"
    ${Else}
      SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    ${EndIf}
    Quit
  ${EndIf}
FunctionEnd

; A running Vorlane holds its program file: nothing is removed until it is closed.
Function un.RemoveProgram
  Exch $0
  retry:
  ClearErrors
  Delete "$INSTDIR\$0"
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$INSTDIR\$0 is in use. Close Vorlane, then choose Retry." \
      /SD IDCANCEL IDRETRY retry
    Abort "$INSTDIR\$0 is in use; nothing was removed."
  ${EndIf}
  Pop $0
FunctionEnd

!macro UninstallKind EXT PROGID NAME ROLE
  !if "${ROLE}" == "default"
    Push "${EXT}"
    Push "${PROGID}"
    Call un.GiveBackDefault
  !endif
  DeleteRegValue SHCTX "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey SHCTX "${CLASSES}\${PROGID}"
!macroend

; The extension's default goes back to what it was, unless another program has taken it since.
Function un.GiveBackDefault
  Exch $1  ; ProgID
  Exch
  Exch $0  ; extension
  Push $2
  ReadRegStr $2 SHCTX "${CLASSES}\$0" ""
  ${If} $2 == $1
    ReadRegStr $2 SHCTX "${STATE_KEY}\ReplacedDefaults" $0
    ${If} $2 != ""
      WriteRegStr SHCTX "${CLASSES}\$0" "" $2
    ${Else}
      DeleteRegValue SHCTX "${CLASSES}\$0" ""
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $0
  Pop $1
FunctionEnd

Section "Uninstall"
  Push "vorlane.exe"
  Call un.RemoveProgram
  Push "vorlane-convert.exe"
  Call un.RemoveProgram

  !ifdef VORLANE_THUMBNAILS
    !insertmacro VorlaneUnregisterThumbnailHandler "$INSTDIR\${THUMBNAIL_DLL_NAME}"
    Delete "$INSTDIR\${THUMBNAIL_DLL_NAME}"
  !endif
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Kept when it holds anything else: the user's own files.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Vorlane.lnk"

  ReadRegDWORD $0 SHCTX "${STATE_KEY}" "PathEntry"
  ${If} $0 == 1
    Push "remove"
    Call un.PathEntry
    Pop $0
  ${EndIf}

  !insertmacro VorlaneFileKinds UninstallKind
  DeleteRegKey SHCTX "${APPLICATION_KEY}"
  DeleteRegValue SHCTX "Software\RegisteredApplications" "Vorlane"
  DeleteRegKey SHCTX "${APP_PATHS_KEY}"
  DeleteRegKey SHCTX "${CAPABILITIES_KEY}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The keys the installer made, if nothing else moved in. A key empties only when the noted
  ; keys inside it have gone: Software\Classes, .pak and OpenWithProgids nest three deep.
  ${For} $2 1 3
    StrCpy $1 0
    ${Do}
      ClearErrors
      EnumRegValue $0 SHCTX "${STATE_KEY}\CreatedKeys" $1
      ${If} ${Errors}
      ${OrIf} $0 == ""
        ${Break}
      ${EndIf}
      DeleteRegKey /ifempty SHCTX $0
      IntOp $1 $1 + 1
    ${Loop}
  ${Next}
  DeleteRegKey SHCTX "${STATE_KEY}"
  DeleteRegKey /ifempty SHCTX "${APP_KEY}"
  Call un.NotifyShell
SectionEnd
