#!/usr/bin/env bash
# The program with windows under Xvfb (1600x1000), as an operator meets it: the splash and
# the login with its balloon, the forced new credentials, the main window whose WAN, OUT and
# SMS indicators turn green as the simulated peers connect and the modem answers, the
# central station's login and logout, the about box, Log off with Cancel, a second start,
# the accounts tab with three registered panel IP modules (two under one account number),
# the backup window's Backup, Restore and Recycle Bin pages, every page of the settings
# dialog and the translation editor, and the end by SIGTERM (status 0, the normal-exit flag). Screenshots NN-name.png go to the
# screenshot folder for a person to look at.
#
#   xvfb_screens.sh HRVS7 CREATE_DATA_CFG INSTALL_SETTINGS AUTOMATION_SIM XVFB_PEERS SHOT_DIR [PLAYER_SCREEN]
#
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -uo pipefail

hrvs7=$1 create_data_cfg=$2 install_settings=$3 automation_sim=$4 xvfb_peers=$5 shots=$6
for tool in Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "xvfb_screens: $tool missing, skipped"; exit 77; }
done

root=$(mktemp -d /tmp/hrvs_xvfb_screens.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "xvfb_screens: FAILED: $*"
  echo "---- HRVS7 log"; tail -n 30 "$root/hrvs7.log" 2>/dev/null
  exit 1
}
# Waits up to $1 seconds for the command that follows to succeed.
# The times are guards against a hang, not expectations: a loaded machine (the whole suite
# at twice as many tests as cores) may take several times as long, so each is stretched.
wait_for() {
  local seconds=$(($1 * 4)); shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.2
  done
}
visible() { xdotool search --onlyvisible --name "$1"; }
gone() { ! xdotool search --onlyvisible --name "$1"; }
shot() { import -window root "$shots/$1.png" || fail "screenshot $1"; echo "xvfb_screens: $shots/$1.png"; }
free_port() {
  python3 -c "import socket,sys; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM if sys.argv[1]=='udp' else socket.SOCK_STREAM); s.bind(('127.0.0.1',0)); print(s.getsockname()[1])" "$1"
}
# Whether the status-bar pane that begins near x (window coordinates) shows green (0x00FF00).
pane_green() {
  local x=$1 file=$root/pane.png
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "30x12+$((X + x))+$((Y + HEIGHT - 19))" +repage "$file" 2>/dev/null
  [ "$(convert "$file" txt:- | grep -ci '#00FF00')" -gt 20 ]
}
type_into() {  # window name, then the keys: text or {Key}
  local w
  w=$(xdotool search --onlyvisible --name "$1" | head -1) || return 1
  xdotool windowactivate --sync "$w" 2>/dev/null; xdotool windowfocus --sync "$w" 2>/dev/null
  shift
  for k in "$@"; do
    if [[ $k == \{*\} ]]; then xdotool key "${k:1:-1}"; else xdotool type --delay 15 "$k"; fi
  done
}

mkdir -p "$shots"
rm -f "$shots"/[0-9][0-9]-*.png
export HRVS_DATA_DIR=$root/share XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config \
  XDG_DOCUMENTS_DIR=$root/documents XDG_RUNTIME_DIR=$root/runtime HN_BIND_ADDRESS=127.0.0.1
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY HVNET_ACCOUNT_KEY_FILE

# The installation, then its settings: WAN on a free UDP port, output over TCP, CMS over TCP,
# the GSM modem on a pseudo-terminal as serial port 7.
"$create_data_cfg" >"$root/installer.out" && "$install_settings" >/dev/null || fail "installer steps"
# The administrator's password drawn for this installation, printed once by the installer.
admin_password=$(sed -n 's/.* logs in with the password \([^ ]*\)$/\1/p' "$root/installer.out" | head -1)
[ -n "$admin_password" ] || fail "the installer printed no administrator password"
settings=$(find "$HRVS_DATA_DIR" -name HVXReceiverSettings.ini | head -1)
[ -n "$settings" ] || fail "no settings file"
wan=$(free_port udp) out=$(free_port tcp) cms=$(free_port tcp)
"$xvfb_peers" modem >"$root/modem.out" 2>&1 &
pids+=($!)
wait_for 10 test -s "$root/modem.out" || fail "modem simulator"
export HN_SERIAL_PORT_7=$(head -1 "$root/modem.out")
set_key() { sed -i "s|^$1=[^\r]*|$1=$2|" "$settings"; grep -q "^$1=$2" "$settings" || fail "setting $1"; }
set_key AutoShowSettings 0
set_key WANEnabled 1
set_key SrvListeningAddress 127.0.0.1
set_key IPPort "$wan"
set_key OutputType 2
set_key OutputIPAddress 127.0.0.1
set_key OutputIPPort "$out"
set_key CMSInputEnabled 1
set_key CMSInputType 2
set_key CMSInputIPPort "$cms"
set_key GPRSEnabled 1
set_key GPRSCOMPort 7
set_key GPRSBaudRate 115200

# The X server.
# A display whose lock names no running process was left by a server that was killed: the
# new server takes it over.
display_in_use() {
  local lock="/tmp/.X$1-lock" pid
  [ -e "$lock" ] || return 1
  pid=$(tr -dc '0-9' <"$lock" 2>/dev/null)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}
display=
for n in $(seq 90 140); do
  display_in_use "$n" || { display=$n; break; }
done
[ -n "$display" ] || fail "no free X display between 90 and 140"
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$root/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
wait_for 10 xdotool getmouselocation || fail "Xvfb did not start"

# The start: splash, then the login with the reminder balloon.
"$hrvs7" >"$root/hrvs7.log" 2>&1 &
hrvs7_pid=$!
pids+=($hrvs7_pid)
wait_for 30 visible "HRVS-7 Login" || fail "no login window"
sleep 0.5
shot 01-login
type_into "HRVS-7 Login" admin "{Tab}" "$admin_password" "{Return}"
wait_for 10 visible "Operator Credentials" || fail "no credentials window"
sleep 0.3
shot 02-credentials
type_into "Operator Credentials" n3wAdmin "{Tab}" n3wAdmin "{Tab}" "{Tab}" Rex "{Tab}" admin@example.com "{Tab}" \
  admin@example.com "{Return}"
wait_for 10 visible "HRVS-7 V" || fail "no main window after the login"
main=$(xdotool search --onlyvisible --name "HRVS-7 V" | head -1)
wait_for 10 grep -q "HRVS7: running" "$root/hrvs7.log" || fail "HRVS7 is not running"

# The peers: the automation software connects to the output; the modem has answered.
"$automation_sim" --tcp "127.0.0.1:$out" >"$root/automation.out" 2>&1 &
pids+=($!)
wait_for 15 pane_green 8 || fail "WAN indicator not green"
wait_for 15 pane_green 56 || fail "OUT indicator not green"
wait_for 30 pane_green 120 || fail "SMS indicator not green"
shot 03-main-window

# Three panel IP modules register; two share an account number.
"$xvfb_peers" ipmodules "$wan" "$settings" >"$root/modules.out" 2>&1 &
pids+=($!)
wait_for 90 grep -q "^modules" "$root/modules.out" || fail "the IP modules did not finish"
grep -q "^modules 3" "$root/modules.out" || fail "IP modules: $(cat "$root/modules.out")"

# The central station's operator logs in and out.
"$xvfb_peers" cms "$cms" admin n3wAdmin >"$root/cms.out" 2>&1 &
cms_pid=$!
pids+=($cms_pid)
wait_for 25 grep -q "^login" "$root/cms.out" || fail "no answer to the central station's login"
sleep 0.5
shot 04-cms-login
# A result code below 0 refuses the login (0x02002A00 is "done").
if [ "$(awk '/^login/ {print $2; exit}' "$root/cms.out")" -ge 0 ]; then
  kill -USR1 "$cms_pid"
  wait_for 10 grep -q "^logout" "$root/cms.out" || fail "no answer to the central station's logout"
  sleep 0.5
  shot 05-cms-logout
else
  echo "xvfb_screens: the central station's login was refused: $(cat "$root/cms.out")"
fi

# The about box.
xdotool mousemove --window "$main" 389 76 click 1
wait_for 10 visible "^About" || fail "no about box"
sleep 0.3
shot 06-about
type_into "^About" "{Return}"
wait_for 5 gone "^About" || fail "the about box stays"

# Log off: the login at once; Cancel leaves the program running in the background.
xdotool mousemove --window "$main" 340 76 click 1
wait_for 10 visible "HRVS-7 Login" || fail "no login after Log off"
shot 07-logoff-login
type_into "HRVS-7 Login" "{Escape}"
wait_for 5 gone "HRVS-7 Login" || fail "the login stays after Cancel"
sleep 1
kill -0 "$hrvs7_pid" 2>/dev/null || fail "Cancel after Log off ended the program"
gone "HRVS-7 V" || fail "the main window shows without a login"

# A second start brings the running copy's login, says why it ends, and ends at once as a
# start that failed.
second_status=0
"$hrvs7" >"$root/second.log" 2>&1 || second_status=$?
[ "$second_status" -eq 1 ] || fail "the second start did not end with status 1"
grep -q "Another copy of the program is running for the installation in " "$root/second.log" ||
  fail "the second start did not say that another copy runs"
wait_for 10 visible "HRVS-7 Login" || fail "no login after the second start"
shot 08-second-start-login
type_into "HRVS-7 Login" admin "{Tab}" n3wAdmin "{Return}"
wait_for 10 visible "HRVS-7 V" || fail "no main window after the second start's login"

# The accounts tab: the modules' accounts, the two of one number under their group row.
main=$(xdotool search --onlyvisible --name "HRVS-7 V" | head -1)
xdotool mousemove --window "$main" 75 103 click 1
sleep 1
shot 09-accounts-tab

# The backup window from the Backup/Restore menu: its three pages, then closed unchanged.
xdotool mousemove --window "$main" 124 76 click 1
sleep 0.5
xdotool key Down Return
wait_for 10 visible "^Backup/Restore$" || fail "no backup window"
backup=$(xdotool search --onlyvisible --name "^Backup/Restore$" | head -1)
sleep 0.5
shot 12-backup-page
xdotool mousemove --window "$backup" 60 20 click 1
xdotool key Down
sleep 0.5
shot 13-restore-page
xdotool key Down
sleep 0.5
shot 14-recycle-bin-page
type_into "^Backup/Restore$" "{Escape}"
wait_for 5 gone "^Backup/Restore$" || fail "the backup window stays"

# The events tab: the receiver's own events of the registrations and logins in the internal
# list below it.
xdotool mousemove --window "$main" 25 103 click 1
sleep 1
shot 11-events-tab

# The video player window with a clip made for it, paused after a moment (optional 7th
# argument: the player's screen program).
if [ -n "${7:-}" ]; then
  mkdir -p "$root/player"
  "$7" "$root/player" >"$root/player.log" 2>&1 &
  player_pid=$!
  pids+=($player_pid)
  wait_for 20 visible "Halvion Video Player" || fail "no video player window"
  sleep 3
  shot 10-video-player
  kill -TERM "$player_pid" 2>/dev/null
  wait "$player_pid" 2>/dev/null
fi

# Every page of the settings dialog and the translation editor, drawn on this X server by
# their own tests (the programs' paths and test data come from the environment).
draw_with() {  # tests program, its test data, shot variable, filter
  HRVS_TEST_DATA=$2 env "$3=$root/drawn" QT_QPA_PLATFORM=xcb "$1" --gtest_filter="$4" >"$root/drawn.log" 2>&1 ||
    fail "$4: $(tail -n 20 "$root/drawn.log")"
}
mkdir -p "$root/drawn"
if [ -n "${HRVS_SETTINGS_TESTS:-}" ]; then
  draw_with "$HRVS_SETTINGS_TESTS" "${HRVS_SETTINGS_TEST_DATA:-}" HRVS_SETTINGS_SHOTS 'SettingsDialog.EveryPageDraws'
  pages=0
  for page in "$root"/drawn/settings_page_*.png; do
    [ -e "$page" ] || continue
    name=$(basename "$page" .png)
    cp "$page" "$shots/15-settings-page-${name#settings_page_}.png" && pages=$((pages + 1))
    echo "xvfb_screens: $shots/15-settings-page-${name#settings_page_}.png"
  done
  [ "$pages" -eq 9 ] || fail "the settings dialog drew $pages pages, not 9"
fi
if [ -n "${HRVS_TRANSLATION_TESTS:-}" ]; then
  draw_with "$HRVS_TRANSLATION_TESTS" "${HRVS_TRANSLATION_TEST_DATA:-}" HRVS_TRANSLATION_SHOTS \
    'TranslationEditorTest.TheEditorDraws'
  cp "$root/drawn/translation_editor.png" "$shots/16-translation-editor.png" || fail "no translation editor drawn"
  echo "xvfb_screens: $shots/16-translation-editor.png"
fi

# SIGTERM: the orderly stop, status 0, the normal-exit flag.
kill -TERM "$hrvs7_pid"
wait "$hrvs7_pid"
status=$?
[ "$status" -eq 0 ] || fail "HRVS7 ended with status $status"
flags=$(find "$HRVS_DATA_DIR" -name "HalvionReceiver.hvxrconfig" | head -1)
grep -q "^NormalExit=1" "$flags" || fail "the normal-exit flag is not set"
echo "xvfb_screens: 1 passed, 0 failed"
