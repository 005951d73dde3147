; The Windows installer's thumbnail handler macros run on their own, for the Windows tests (a
; harness, not an installer): registers the DLL named by DLL for every user, or with /REMOVE
; removes it, silently. Built by scripts/build-windows.sh:
;   makensis -DOUT=register.exe -DDLL=<the DLL's Windows path> register_handler.nsi
Unicode true
Target amd64-unicode
RequestExecutionLevel admin
SilentInstall silent
Name "Vorlane thumbnail handler registration test"
OutFile "${OUT}"

!include FileFunc.nsh
!include "${__FILEDIR__}\..\..\packaging\windows\thumbnail_handler.nsh"

Section
  ; Every user's registration: wine's HKEY_CLASSES_ROOT shows HKLM's classes, not HKCU's.
  SetShellVarContext all
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVE" $R1
  ${If} ${Errors}
    !insertmacro VorlaneRegisterThumbnailHandler "${DLL}"
  ${Else}
    !insertmacro VorlaneUnregisterThumbnailHandler "${DLL}"
  ${EndIf}
SectionEnd
