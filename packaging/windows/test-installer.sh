#!/usr/bin/env bash
# Tests the Windows installer under wine, in a fresh prefix, as a user would use it:
#  - a silent install for the user alone: the files, the Start menu shortcut, the registry (the
#    ProgIDs, the associations, "Open with", the thumbnail handler, the uninstall entry), a long
#    Path left as it was;
#  - the open command the registry holds for .pak, run as Explorer runs it, shows UKLOGO.PAK;
#  - installing again (with vorlane-convert on the Path, then into another folder without
#    saying) keeps one entry and the choice, and the Path follows the folder;
#  - a silent uninstall leaves a level folder the user saved in the install folder, gives .pc
#    back to the program that had it, leaves .str to the program that took it since, and leaves
#    no other file, key or Path entry;
#  - a silent install for all users, `wine start` on a .pak, Explorer's thumbnail handler found
#    and loaded through the registry as Explorer does it (by HANDLER_TEST, the handler's test
#    program, where given), and its uninstall, which gives back the handler another program had
#    for .str.
#
#   packaging/windows/test-installer.sh SETUP.EXE VERSION WORK_DIR [HANDLER_TEST]
#
# Needs wine, Xvfb, openbox, xdotool and ImageMagick (scripts/build-windows.sh installs them);
# runs itself under xvfb-run when there is no display.
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 SETUP.EXE VERSION WORK_DIR [HANDLER_TEST]" >&2
  exit 2
fi
if [ -z "${VORLANE_TEST_DISPLAY:-}" ]; then
  export VORLANE_TEST_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

setup="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
version="$2"
work="$3"
handler_test=""
[ -z "${4:-}" ] || handler_test="$(cd "$(dirname "$4")" && pwd)/$(basename "$4")"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
# winemenubuilder would copy the shortcuts, their icons and the associations into the desktop's
# menus in the home folder: it is turned off (groups of DLLs are separated by ";"), and whatever
# wine still writes there goes into the work folder.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config"

passed=0
failed=0
phase() { echo "== installer test, ${SECONDS} s: $*"; }
check() {  # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what" >&2
  fi
}
equal() { [ "$1" = "$2" ] || { echo "  got:      '$1'" >&2; echo "  expected: '$2'" >&2; return 1; }; }
differ() { [ "$1" != "$2" ] || { echo "  got '$1'" >&2; return 1; }; }

openbox_pid=""
finish() {
  wineserver -k 2>/dev/null || true
  [ -z "$openbox_pid" ] || kill "$openbox_pid" 2>/dev/null || true
}
trap finish EXIT
openbox --sm-disable >/dev/null 2>&1 &
openbox_pid=$!

# Windows' names for this prefix's files and back (C: is drive_c, Z: is /).
unix_path() {
  local p="${1//\\//}"
  case "$p" in
    [Cc]:/*) echo "$WINEPREFIX/drive_c/${p:3}" ;;
    [Zz]:/*) echo "${p:2}" ;;
    *) return 1 ;;
  esac
}
windows_path() { local p="Z:$1"; echo "${p//\//\\}"; }

# A batch file for cmd: several registry commands in one wine start cost what one does.
run_batch() {  # run_batch FILE LINE...
  local file="$1"
  shift
  printf '%s\r\n' "@echo off" "$@" >"$file"
  wine cmd /c "$(windows_path "$file")"
}

# The registry keys the installer may touch, read in one go into SNAPSHOT as lines
# "K|key" and "V|key|name|type|data" (keys in lower case), and the folders Windows names.
roots=(HKCU HKLM)
# The thumbnail handler's class, and the shell's key for a thumbnail provider.
thumbnail_clsid='{0DDCE2BF-A53B-4678-9261-656D747B046A}'
thumbnail_key='ShellEx\{e357fccd-a995-4576-b01f-234630154e96}'
keys=()
for root in "${roots[@]}"; do
  for ext in .pak .str .pc .raw .bmp .png; do keys+=("$root\\Software\\Classes\\$ext"); done
  for progid in LogoPak ScreenPack Font Raw Bmp Png; do keys+=("$root\\Software\\Classes\\Vorlane.$progid"); done
  keys+=("$root\\Software\\Classes\\CLSID\\$thumbnail_clsid")
  keys+=("$root\\Software\\Classes\\Applications\\vorlane.exe" "$root\\Software\\Vorlane"
         "$root\\Software\\RegisteredApplications" "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\vorlane.exe"
         "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
done
keys+=("HKCU\\Environment" "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment")
snapshot() {  # snapshot FILE
  local lines=() key
  for key in "${keys[@]}"; do lines+=("reg query \"$key\" /s 2>nul"); done
  lines+=("echo FOLDER^|LOCALAPPDATA^|%LOCALAPPDATA%" "echo FOLDER^|APPDATA^|%APPDATA%"
          "echo FOLDER^|ProgramFiles^|%ProgramFiles%" "echo FOLDER^|ProgramData^|%ProgramData%")
  run_batch "$work/snapshot.bat" "${lines[@]}" | tr -d '\r' | awk '
    /^FOLDER\|/ { print; next }
    /^HKEY_/ { key = $0; sub(/^HKEY_CURRENT_USER/, "HKCU", key); sub(/^HKEY_LOCAL_MACHINE/, "HKLM", key)
               key = tolower(key); print "K|" key; next }
    /^    / { line = substr($0, 5); n = index(line, "    "); name = substr(line, 1, n - 1)
              rest = substr(line, n + 4); m = index(rest, "    ")
              if (m == 0) { type = rest; data = "" } else { type = substr(rest, 1, m - 1); data = substr(rest, m + 4) }
              print "V|" key "|" name "|" type "|" data }' >"$1"
  wineserver -w
}
value() {  # value SNAPSHOT KEY NAME -> the data; fails when there is no such value
  # Through the environment: awk -v would read the backslashes of a key as escapes.
  KEY="$2" NAME="$3" awk -F'|' '$1 == "V" && $2 == tolower(ENVIRON["KEY"]) && tolower($3) == tolower(ENVIRON["NAME"]) {
    print substr($0, length($1 $2 $3 $4) + 5); found = 1 } END { exit !found }' "$1"
}
type_of() {
  KEY="$2" NAME="$3" awk -F'|' '$1 == "V" && $2 == tolower(ENVIRON["KEY"]) && tolower($3) == tolower(ENVIRON["NAME"]) { print $4 }' "$1"
}
has_value() { value "$@" >/dev/null; }
folder() { awk -F'|' -v n="$2" '$1 == "FOLDER" && $2 == n { print $3 }' "$1"; }
entries_named_vorlane() { grep -ciE '^V\|hk..\\software\\microsoft\\windows\\currentversion\\uninstall\\[^|]*\|DisplayName\|REG_SZ\|Vorlane$' "$1" || true; }
# A snapshot without the lines of the keys matching a pattern; only one root's lines.
without() { grep -viE "^[KV]\|[^|]*$2" "$1" || true; }
only() { grep -iE "^[KV]\|$1" "$2" || true; }

# The program's window, found by its caption, shows the logo: its colour fills the picture.
logo_colour='#1EC864'
logo_pixels() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -alpha off -fill black +opaque "$logo_colour" -fill white -opaque "$logo_colour" \
    -format '%[fx:round(mean*w*h)]' info:
}
shows_logo() {  # Vorlane's window appears and shows the whole logo
  local window="" count=0 i
  window="$(timeout 60 xdotool search --sync --name '^   Vorlane v2\.0$' 2>/dev/null | head -n 1)" || true
  if [ -z "$window" ]; then
    echo "  no window captioned '   Vorlane v2.0' within 60 s" >&2
    return 1
  fi
  # The file opens once the program's loop runs; wait for the picture, not for a time.
  for i in $(seq 1 60); do
    count="$(logo_pixels)"
    [ "$count" -lt $((512 * 256)) ] || break
    sleep 0.5
  done
  [ "$count" -eq $((512 * 256)) ] || { echo "  $count of the logo's $((512 * 256)) pixels on the screen" >&2; return 1; }
}
close_programs() {
  wineserver -k 2>/dev/null || true
  wineserver -w
}

phase "a fresh prefix"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
chmod +x "$setup"

# What other programs left before Vorlane came: a long user Path (over the 1024 characters an
# installer variable holds) and .pc taken by a font tool.
long_path='%USERPROFILE%\bin'
for i in $(seq -w 1 45); do long_path+=";C:\\Level Tools\\tool-$i\\bin"; done
run_batch "$work/seed.bat" \
  "reg add HKCU\\Environment /v Path /t REG_EXPAND_SZ /d \"${long_path//%/%%}\" /f >nul" \
  "reg add HKCU\\Software\\Classes\\.pc /ve /d Other.Font /f >nul"
wineserver -w
snapshot "$work/before.snap"
mkdir "$work/registry-before"
cp "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" "$work/registry-before/"
check "the seeded Path is over 1024 characters" test "$(value "$work/before.snap" 'HKCU\Environment' Path | wc -c)" -gt 1024

phase "install for the user alone (silent)"
status=0
wine "$setup" /S || status=$?
wineserver -w
check "the installer exits with 0" equal "$status" 0
snapshot "$work/user.snap"
snap="$work/user.snap"
expected_dir="$(folder "$snap" LOCALAPPDATA)\\Programs\\Vorlane"
instdir="$(value "$snap" 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlane' InstallLocation || true)"
check "installed in the user's programs folder" equal "$instdir" "$expected_dir"
dir="$(unix_path "$expected_dir")"
for file in vorlane.exe vorlane-convert.exe vorlane-thumbnails.dll LICENSE.txt README.txt uninstall.exe; do
  check "$file is installed" test -s "$dir/$file"
done
check "the Start menu shortcut" test -s "$(unix_path "$(folder "$snap" APPDATA)")/Microsoft/Windows/Start Menu/Programs/Vorlane.lnk"

classes='HKCU\Software\Classes'
exe="$expected_dir\\vorlane.exe"
while IFS='|' read -r ext progid name role; do
  check "$progid is named '$name'" equal "$(value "$snap" "$classes\\$progid" '(Default)' || true)" "$name"
  check "$progid has Vorlane's icon" equal "$(value "$snap" "$classes\\$progid\\DefaultIcon" '(Default)' || true)" "$exe,0"
  check "$progid opens the file in Vorlane" equal "$(value "$snap" "$classes\\$progid\\shell\\open\\command" '(Default)' || true)" "\"$exe\" \"%1\""
  check "$ext offers $progid under Open with" has_value "$snap" "$classes\\$ext\\OpenWithProgids" "$progid"
  check "$ext is among Vorlane's supported types" has_value "$snap" "$classes\\Applications\\vorlane.exe\\SupportedTypes" "$ext"
  if [ "$role" = default ]; then
    check "$ext opens in Vorlane with a double-click" equal "$(value "$snap" "$classes\\$ext" '(Default)' || true)" "$progid"
  else
    check "$ext is not taken" differ "$(value "$snap" "$classes\\$ext" '(Default)' || true)" "$progid"
  fi
done <<'EOF'
.pak|Vorlane.LogoPak|Tomb Raider logo|default
.str|Vorlane.ScreenPack|TR5 level screens|default
.pc|Vorlane.Font|TRLE font|default
.raw|Vorlane.Raw|Tomb Raider logo or sky RAW image|openwith
.bmp|Vorlane.Bmp|BMP image|openwith
.png|Vorlane.Png|PNG image|openwith
EOF
handler_class="$classes\\CLSID\\$thumbnail_clsid"
check "the thumbnail handler's class names the installed DLL" \
  equal "$(value "$snap" "$handler_class\\InprocServer32" '(Default)' || true)" "$expected_dir\\vorlane-thumbnails.dll"
check "the thumbnail handler runs in Explorer's apartments" \
  equal "$(value "$snap" "$handler_class\\InprocServer32" ThreadingModel || true)" Apartment
for ext in .pak .str .pc; do
  check "Explorer draws $ext files with the thumbnail handler" \
    equal "$(value "$snap" "$classes\\$ext\\$thumbnail_key" '(Default)' || true)" "$thumbnail_clsid"
done
check ".raw keeps the thumbnails of camera raw files" \
  equal "$(value "$snap" "$classes\\.raw\\$thumbnail_key" '(Default)' || true)" ""
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlane'
check "the uninstall entry's name" equal "$(value "$snap" "$uninstall_key" DisplayName || true)" "Vorlane"
check "the uninstall entry's version" equal "$(value "$snap" "$uninstall_key" DisplayVersion || true)" "$version"
check "the uninstall entry's publisher" equal "$(value "$snap" "$uninstall_key" Publisher || true)" "the Vorlane authors"
check "the uninstall entry's icon" equal "$(value "$snap" "$uninstall_key" DisplayIcon || true)" "$exe,0"
check "the uninstall entry's command" equal "$(value "$snap" "$uninstall_key" UninstallString || true)" "\"$expected_dir\\uninstall.exe\""
size="$(value "$snap" "$uninstall_key" EstimatedSize || echo 0)"
check "the uninstall entry's size, in KiB, counts the programs ($((size)))" \
  test "$((size))" -ge $((($(stat -c %s "$dir/vorlane.exe") + $(stat -c %s "$dir/vorlane-convert.exe")) / 1024))
check "Default apps lists Vorlane" equal "$(value "$snap" 'HKCU\Software\RegisteredApplications' Vorlane || true)" 'Software\Vorlane\Capabilities'
check "nothing is written for all users" equal "$(only HKLM "$snap")" "$(only HKLM "$work/before.snap")"
check "the Path is left as it was (vorlane-convert is off by default)" \
  equal "$(value "$snap" 'HKCU\Environment' Path || true)" "$long_path"

phase "the registered open command for .pak, run as Explorer runs it"
# A logo of one colour, made by the installed vorlane-convert, in a game folder with a space.
game="$work/Tomb Raider/DATA"
mkdir -p "$game"
convert -size 512x256 "xc:$logo_colour" -type TrueColor "BMP3:$work/logo.bmp"
check "the installed vorlane-convert makes UKLOGO.PAK" \
  wine "$dir/vorlane-convert.exe" "$(windows_path "$work/logo.bmp")" "$(windows_path "$game/UKLOGO.PAK")"
wineserver -w
progid="$(value "$snap" "$classes\\.pak" '(Default)' || true)"
command="$(value "$snap" "$classes\\$progid\\shell\\open\\command" '(Default)' || true)"
# Explorer puts the file's full name for %1 and hands the line to CreateProcess; cmd runs a
# line of a batch file the same way.
run_batch "$work/open.bat" "${command//%1/$(windows_path "$game/UKLOGO.PAK")}" >/dev/null 2>&1 &
opener=$!
check "a double-click on UKLOGO.PAK shows it in Vorlane" shows_logo
close_programs
wait "$opener" || true

phase "install again: the same version with vorlane-convert on the Path"
status=0
wine "$setup" /S /AddToPath=yes || status=$?
wineserver -w
check "the second installer exits with 0" equal "$status" 0
snapshot "$work/again.snap"
check "one Vorlane in the programs list after the second install" equal "$(entries_named_vorlane "$work/again.snap")" 1
check "the Path ends with the install folder, the rest kept" \
  equal "$(value "$work/again.snap" 'HKCU\Environment' Path || true)" "$long_path;$expected_dir"
check "the Path keeps its type" equal "$(type_of "$work/again.snap" 'HKCU\Environment' Path)" REG_EXPAND_SZ

phase "install again into another folder, saying nothing of the Path"
moved_dir='C:\LevelTools\Vorlane'
status=0
wine "$setup" /S "/D=$moved_dir" || status=$?
wineserver -w
check "the third installer exits with 0" equal "$status" 0
snapshot "$work/moved.snap"
check "one Vorlane in the programs list after the move" equal "$(entries_named_vorlane "$work/moved.snap")" 1
check "the entry names the new folder" \
  equal "$(value "$work/moved.snap" "$uninstall_key" InstallLocation || true)" "$moved_dir"
check "the old folder is gone" test ! -e "$dir"
check "the Path choice is kept, and names the new folder" \
  equal "$(value "$work/moved.snap" 'HKCU\Environment' Path || true)" "$long_path;$moved_dir"
again="$(cat "$work/again.snap")"
check "a move changes nothing but the folder" \
  equal "$(cat "$work/moved.snap")" "${again//"$expected_dir"/"$moved_dir"}"
dir="$(unix_path "$moved_dir")"

phase "uninstall (silent), after the user saved a level in the install folder and another program took .str"
mkdir -p "$dir/My level"
printf 'level' >"$dir/My level/level.txt"
run_batch "$work/take.bat" "reg add HKCU\\Software\\Classes\\.str /ve /d Other.Screens /f >nul"
wineserver -w
# As Settings runs it: the uninstaller copies itself to the temporary folder and runs from there,
# so its status is not this command's; what it leaves is checked instead.
wine "$dir/uninstall.exe" /S
wineserver -w
snapshot "$work/removed.snap"
snap="$work/removed.snap"
check "the install folder holds only the user's level" \
  equal "$(cd "$dir" && find . | sort | tr '\n' ' ')" ". ./My level ./My level/level.txt "
check "the Start menu shortcut is gone" test ! -e "$(unix_path "$(folder "$snap" APPDATA)")/Microsoft/Windows/Start Menu/Programs/Vorlane.lnk"
check ".str stays with the program that took it" equal "$(value "$snap" "$classes\\.str" '(Default)' || true)" Other.Screens
check ".pc goes back to the program that had it" equal "$(value "$snap" "$classes\\.pc" '(Default)' || true)" Other.Font
check "the Path is as it was" equal "$(value "$snap" 'HKCU\Environment' Path || true)" "$long_path"
check "no registry key or value of ours is left" \
  equal "$(without "$snap" '\\\.str' | md5sum)" "$(without "$work/before.snap" '\\\.str' | md5sum)"
check "Explorer's .str key holds only the other program's default" \
  equal "$(grep -iE '^[KV]\|hkcu\\software\\classes\\\.str' "$snap" | tr '\n' ' ')" \
  'K|hkcu\software\classes\.str V|hkcu\software\classes\.str|(Default)|REG_SZ|Other.Screens '
rm -rf "$dir/My level"
rmdir "$dir"

phase "install for all users (silent, as administrator), then wine start on a .pak"
# Another program's thumbnail handler holds .str for everyone; Vorlane's takes its place and gives
# it back.
other_handler='{5E5E5E5E-0000-4000-8000-000000000001}'
run_batch "$work/give.bat" "reg delete HKCU\\Software\\Classes\\.str /f >nul" "reg delete HKCU\\Software\\Classes\\.pc /f >nul" \
  "reg add HKLM\\Software\\Classes\\.str\\$thumbnail_key /ve /d $other_handler /f >nul"
wineserver -w
snapshot "$work/before-all.snap"
status=0
wine "$setup" /S /AllUsers || status=$?
wineserver -w
check "the all-users installer exits with 0" equal "$status" 0
snapshot "$work/all.snap"
snap="$work/all.snap"
all_dir="$(folder "$snap" ProgramFiles)\\Vorlane"
check "installed in Program Files" \
  equal "$(value "$snap" 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlane' InstallLocation || true)" "$all_dir"
check "vorlane.exe is in Program Files" test -s "$(unix_path "$all_dir")/vorlane.exe"
check "the shortcut is in everyone's Start menu" test -s "$(unix_path "$(folder "$snap" ProgramData)")/Microsoft/Windows/Start Menu/Programs/Vorlane.lnk"
check ".pak opens in Vorlane for everyone" equal "$(value "$snap" 'HKLM\Software\Classes\.pak' '(Default)' || true)" Vorlane.LogoPak
check "the command holds Program Files' vorlane.exe" \
  equal "$(value "$snap" 'HKLM\Software\Classes\Vorlane.LogoPak\shell\open\command' '(Default)' || true)" "\"$all_dir\\vorlane.exe\" \"%1\""
check "nothing is written for the user" equal "$(only HKCU "$snap")" "$(only HKCU "$work/before-all.snap")"
wine start /unix "$game/UKLOGO.PAK" >/dev/null 2>&1 &
opener=$!
check "wine start on UKLOGO.PAK shows it in Vorlane" shows_logo
close_programs
wait "$opener" || true
# Wine's classes root shows everyone's classes, so COM finds the handler as Explorer would; the
# handler's own test looks it up from each extension, loads it and has it draw a font.
if [ -n "$handler_test" ]; then
  check "Explorer finds and loads the installed thumbnail handler" \
    env VORLANE_THUMBNAIL_REGISTERED=registered wine "$handler_test" --gtest_filter='*Registry*' --gtest_brief=1
  wineserver -w
fi

phase "uninstall for all users (silent)"
wine "$(unix_path "$all_dir")/uninstall.exe" /S
wineserver -w
snapshot "$work/removed-all.snap"
check "no registry key or value of ours is left" equal "$(md5sum <"$work/removed-all.snap")" "$(md5sum <"$work/before-all.snap")"
if [ -n "$handler_test" ]; then
  check "no thumbnail handler of ours is found, and .str has the other program's back" \
    env VORLANE_THUMBNAIL_REGISTERED=removed wine "$handler_test" --gtest_filter='*Registry*' --gtest_brief=1
  wineserver -w
fi
run_batch "$work/ungive.bat" "reg delete HKLM\\Software\\Classes\\.str /f >nul"
wineserver -w
check "Program Files holds no Vorlane" test ! -e "$(unix_path "$all_dir")"
check "everyone's Start menu holds no Vorlane" \
  test ! -e "$(unix_path "$(folder "$snap" ProgramData)")/Microsoft/Windows/Start Menu/Programs/Vorlane.lnk"

# The whole registry, as wine keeps it: no value or key of ours anywhere.
# Wine keeps HKCU in user.reg and HKLM in system.reg.
# A file lists a key only when it holds values or no keys, so each key brings its parents.
keys_of() {
  local hive
  for hive in user system; do
    grep '^\[' "$1/$hive.reg" | sed 's/^\[//; s/\] [0-9]*$//' |
      awk -v hive="$hive" '{ n = split($0, part, /\\\\/); key = part[1]; print hive ": " key
                            for (i = 2; i <= n; i++) { key = key "\\\\" part[i]; print hive ": " key } }'
  done | sort -u
}
check "no key or value in the whole registry names Vorlane" \
  equal "$(grep -i vorlane "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" || true)" ""
keys_of "$work/registry-before" >"$work/keys-before"
keys_of "$WINEPREFIX" >"$work/keys-after"
# Wine makes HKCU\Console for the console programs the test runs (reg, cmd).
check "no key is added anywhere in the registry" \
  equal "$(comm -13 "$work/keys-before" "$work/keys-after" | grep -vxF 'user: Console' || true)" ""
check "no file named Vorlane is left on drive C:" \
  equal "$(find "$WINEPREFIX/drive_c" -iname '*vorlane*' | sed "s|^$WINEPREFIX/||")" ""

echo "installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || exit 1
# The prefix is kept to look into when a check failed; otherwise it is 700 MB of nothing.
wineserver -k 2>/dev/null || true
wineserver -w
rm -rf "$WINEPREFIX"
