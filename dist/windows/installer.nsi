; The per-user installer of tqworm: no administrator needed; installs into the user's
; programs folder with a Start-menu entry (and, if chosen, a desktop shortcut), and
; registers an uninstaller under the installed apps. The game finds its archive in
; share\tqworm\ beside bin\, so it keeps its settings in %APPDATA%\tqworm\.
; makensis -DVERSION=1.11 -DSTAGE=DIR -DOUTFILE=SETUP.exe -DICON=tqworm.ico
;     -DREADME=README.txt installer.nsi (README: the installed game's own)
Unicode true
; A 64-bit installer for a 64-bit game (and no 32-bit layer needed to run it).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!insertmacro un.GetParameters
!insertmacro un.GetOptions

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tqworm"

Name "tqworm V${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\tqworm"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "tqworm V${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\tqworm.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "tqworm"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "tqworm V${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "V${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "the tqworm developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "see LICENSE.txt"

Section "The game" SecGame
    SectionIn RO
    SetShellVarContext current
    SetOutPath "$INSTDIR\bin"
    File "${STAGE}\tqworm.exe"
    File "${STAGE}\tqworm110.exe"
    File "${STAGE}\tqtool.exe"
    File "${STAGE}\tqworm-headless.exe"
    File "${STAGE}\tqworm110-headless.exe"
    SetOutPath "$INSTDIR\share\tqworm"
    File "${STAGE}\tq.rhf"
    SetOutPath "$INSTDIR"
    File "/oname=README.txt" "${README}"
    File "${STAGE}\LICENSE.txt"
    SetOutPath "$INSTDIR\licenses"
    File "${STAGE}\licenses\*.txt"

    ; The shortcut starts the game in bin\, where no archive or settings file lies.
    SetOutPath "$INSTDIR\bin"
    CreateShortCut "$SMPROGRAMS\tqworm.lnk" "$INSTDIR\bin\tqworm.exe" "" \
        "$INSTDIR\bin\tqworm.exe" 0 SW_SHOWNORMAL "" "Steer a worm over the faces of boxes"

    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "tqworm"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "V${VERSION}"
    WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "the tqworm developers"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\bin\tqworm.exe,0"
    WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Section /o "Desktop shortcut" SecDesktop
    SetShellVarContext current
    SetOutPath "$INSTDIR\bin"
    CreateShortCut "$DESKTOP\tqworm.lnk" "$INSTDIR\bin\tqworm.exe"
SectionEnd

LangString DESC_GAME ${LANG_ENGLISH} "The game, its V1.10 build, the modding tool and the headless recorders."
LangString DESC_DESKTOP ${LANG_ENGLISH} "A shortcut to the game on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecGame} $(DESC_GAME)
    !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} $(DESC_DESKTOP)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Removes exactly what the installer put there; folders only when they are empty. The
; saved settings, hall of fame and game records stay unless the user says otherwise (a
; silent uninstall keeps them, unless given /REMOVESETTINGS).
Section "Uninstall"
    SetShellVarContext current
    Delete "$INSTDIR\bin\tqworm.exe"
    Delete "$INSTDIR\bin\tqworm110.exe"
    Delete "$INSTDIR\bin\tqtool.exe"
    Delete "$INSTDIR\bin\tqworm-headless.exe"
    Delete "$INSTDIR\bin\tqworm110-headless.exe"
    RMDir "$INSTDIR\bin"
    Delete "$INSTDIR\share\tqworm\tq.rhf"
    RMDir "$INSTDIR\share\tqworm"
    RMDir "$INSTDIR\share"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\licenses\*.txt"
    RMDir "$INSTDIR\licenses"
    Delete "$SMPROGRAMS\tqworm.lnk"
    Delete "$DESKTOP\tqworm.lnk"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINST_KEY}"

    IfFileExists "$APPDATA\tqworm\*.*" 0 done
    ${un.GetParameters} $R0
    ClearErrors
    ${un.GetOptions} $R0 "/REMOVESETTINGS" $R1
    IfErrors 0 remove
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
        "Also remove your saved settings, hall of fame and game records ($APPDATA\tqworm)?" \
        /SD IDNO IDNO done
remove:
    ; What the game writes there: the settings, the game records, and what a write that
    ; was cut short left beside them. The folder goes when nothing else is in it.
    Delete "$APPDATA\tqworm\tq.cfg"
    Delete "$APPDATA\tqworm\tq.cfg.*"
    Delete "$APPDATA\tqworm\*.tqr"
    Delete "$APPDATA\tqworm\*.tqr.*"
    ; The world hall of fame's address and the games kept to send to it.
    Delete "$APPDATA\tqworm\tqserver.txt"
    Delete "$APPDATA\tqworm\tosend\*.tqr"
    Delete "$APPDATA\tqworm\tosend\*.txt"
    Delete "$APPDATA\tqworm\tosend\*.new"
    RMDir "$APPDATA\tqworm\tosend"
    RMDir "$APPDATA\tqworm"
done:
SectionEnd
