; Vorlane's Explorer thumbnail handler (vorlane-thumbnails.dll) registered for the game's .pak, .str
; and .pc files, and removed again. For the Windows installer, which includes this file and calls
;
;   !insertmacro VorlaneRegisterThumbnailHandler "$INSTDIR\vorlane-thumbnails.dll"
;
; in its install section once the DLL is in place, and
;
;   !insertmacro VorlaneUnregisterThumbnailHandler "$INSTDIR\vorlane-thumbnails.dll"
;
; in its uninstall section before the DLL is deleted. Both write under SHCTX, so they follow
; SetShellVarContext: "all" registers for every user (HKLM, needs an administrator), "current" for
; the user who installs (HKCU). The DLL is 64-bit, as Explorer is: a 64-bit installer (Target
; amd64-unicode) writes where Explorer reads; a 32-bit one must SetRegView 64 first.
;
; .raw is left alone: a handler is chosen per extension, and camera raw files keep theirs. Where
; another program's thumbnail handler holds .pak, .str or .pc, it is kept beside the CLSID and put
; back when Vorlane's is removed. The handler implements IInitializeWithStream, so Windows runs it
; in its isolated thumbnail process; DisableProcessIsolation is not set, so a fault in it can
; never take Explorer down.
;
; The macros use $0 and give it back as it was.

!ifndef VORLANE_THUMBNAIL_HANDLER_NSH
!define VORLANE_THUMBNAIL_HANDLER_NSH

!include LogicLib.nsh

; The handler's class (tools/vorlane-thumbnails/thumbnail_clsid.h) and the shell's thumbnail
; provider key, IID_IThumbnailProvider.
!define VORLANE_THUMBNAIL_CLSID "{0DDCE2BF-A53B-4678-9261-656D747B046A}"
!define VORLANE_THUMBNAIL_PROVIDER "{e357fccd-a995-4576-b01f-234630154e96}"
!define VORLANE_THUMBNAIL_CLASS_KEY "Software\Classes\CLSID\${VORLANE_THUMBNAIL_CLSID}"
; The handler each extension had before Vorlane's, a value per extension, to be put back.
!define VORLANE_THUMBNAIL_REPLACED_KEY "${VORLANE_THUMBNAIL_CLASS_KEY}\ReplacedHandlers"

!macro _VorlaneThumbnailHandlerFor EXT
  ReadRegStr $0 SHCTX "Software\Classes\${EXT}\ShellEx\${VORLANE_THUMBNAIL_PROVIDER}" ""
  ${If} $0 != ""
  ${AndIf} $0 != "${VORLANE_THUMBNAIL_CLSID}"
    WriteRegStr SHCTX "${VORLANE_THUMBNAIL_REPLACED_KEY}" "${EXT}" $0
  ${EndIf}
  WriteRegStr SHCTX "Software\Classes\${EXT}\ShellEx\${VORLANE_THUMBNAIL_PROVIDER}" "" "${VORLANE_THUMBNAIL_CLSID}"
!macroend

!macro _VorlaneThumbnailHandlerOffFor EXT
  ; Only Vorlane's own entry goes; the handler it replaced, if any, comes back.
  ReadRegStr $0 SHCTX "Software\Classes\${EXT}\ShellEx\${VORLANE_THUMBNAIL_PROVIDER}" ""
  ${If} $0 == "${VORLANE_THUMBNAIL_CLSID}"
    ReadRegStr $0 SHCTX "${VORLANE_THUMBNAIL_REPLACED_KEY}" "${EXT}"
    ${If} $0 != ""
      WriteRegStr SHCTX "Software\Classes\${EXT}\ShellEx\${VORLANE_THUMBNAIL_PROVIDER}" "" $0
    ${Else}
      DeleteRegKey SHCTX "Software\Classes\${EXT}\ShellEx\${VORLANE_THUMBNAIL_PROVIDER}"
    ${EndIf}
  ${EndIf}
  ; The extension's own key holds the file association, which is not this file's to remove.
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXT}\ShellEx"
!macroend

; Registers the DLL at DLL (its installed path) as the thumbnail handler of .pak, .str and .pc.
!macro VorlaneRegisterThumbnailHandler DLL
  Push $0
  WriteRegStr SHCTX "${VORLANE_THUMBNAIL_CLASS_KEY}" "" "Vorlane thumbnail handler"
  WriteRegStr SHCTX "${VORLANE_THUMBNAIL_CLASS_KEY}\InprocServer32" "" "${DLL}"
  WriteRegStr SHCTX "${VORLANE_THUMBNAIL_CLASS_KEY}\InprocServer32" "ThreadingModel" "Apartment"
  !insertmacro _VorlaneThumbnailHandlerFor ".pak"
  !insertmacro _VorlaneThumbnailHandlerFor ".str"
  !insertmacro _VorlaneThumbnailHandlerFor ".pc"
  ; Open folders show the pictures at once (SHCNE_ASSOCCHANGED).
  System::Call "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"
  Pop $0
!macroend

; Removes what VorlaneRegisterThumbnailHandler wrote, when the handler registered in this context
; is the DLL at DLL: a copy of Vorlane installed elsewhere since keeps its own registration.
!macro VorlaneUnregisterThumbnailHandler DLL
  Push $0
  ReadRegStr $0 SHCTX "${VORLANE_THUMBNAIL_CLASS_KEY}\InprocServer32" ""
  ${If} $0 == "${DLL}"
    !insertmacro _VorlaneThumbnailHandlerOffFor ".pak"
    !insertmacro _VorlaneThumbnailHandlerOffFor ".str"
    !insertmacro _VorlaneThumbnailHandlerOffFor ".pc"
    DeleteRegKey SHCTX "${VORLANE_THUMBNAIL_CLASS_KEY}"
    System::Call "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"
  ${EndIf}
  Pop $0
!macroend

!endif
