#!/usr/bin/env bash
# The main job: the DLL used as the Brisole installer uses it, against the
# stand-in Brisole server on this machine.
#   1. build the DLL, the installer host and the stand-in server;
#   2. start the server on 127.0.0.1, UDP port 1001;
#   3. call SetParameters(0, "127.0.0.1", <fresh folder>) through the host;
#   4. print the BrisoleInstaller.ini it wrote; stop the server;
#   5. install the stand-in database engine as a real installation is: it stays
#      in its own folder (build/bin/engine, on no search path) and its install
#      step records that folder and a fresh configuration file in the registry;
#   6. call SetBDEConfig(0, <alias>, <server>) with what the server sent, from a
#      host that restricts its library search as NSIS 3 installers do, and
#      print the alias as the engine stores it, the calls the engine received
#      and the registry values written;
#   7. the exception engine: a windowed host with a fault in its own code loads
#      the DLL under the virtual display; the classic dialog appears, a second
#      program reads it, saves its picture (dialog.png in the output folder),
#      types an e-mail address and presses "Don't Send"; the engine logs the
#      report, the process ends with the fault's code and the stored report is
#      printed from the log file; its call stack names the host's own routines
#      SaveTheDocument and main with their lines, from the DWARF of a host
#      built with -g;
#   8. the detailed dialog: a copy of the DLL whose options the ELDATA tool rewrites
#      to DialogKind 3 faults in the same host; a second program reads the dialog,
#      pictures it collapsed, expands it, selects its six pages one by one and
#      pictures each (detailed-*.png in the output folder's "detailed" folder),
#      prints the call stack page's rows as a screen reader reads them, leaves
#      the report unsent and presses OK; the report is logged;
#   9. the engine delivers: a copy of the DLL whose engine options the ELDATA tool
#      rewrites to file reports into the stand-in Mantis tracker on 127.0.0.1
#      (the DLL itself keeps its options file's address) faults twice in the same
#      host without a dialog; the first run files the bug, the second raises its
#      occurrence counter, and the tracker's bugs are printed after each run;
#  10. leak detection: a small program that carries the engine with leak
#      detection on leaks three objects at one place and two blocks at
#      another and exits; the leak report the engine logged at its end is
#      printed (type names, sizes, counts, each leak's call stack).
#  11. a web program: a CGI program that carries the engine is started as a web
#      server starts it (REQUEST_METHOD and QUERY_STRING set) and faults; its
#      answer is printed as the browser receives it (the header text and the
#      start of the error page), the page is saved (web/error_page.html) and,
#      with Chromium at hand, pictured as a browser shows it (web/error_page.png).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VIPC_BUILD_DIR:-$repo/build}

"$repo/scripts/build.sh" VInstallParamsClient IDAPI32 installer_host brisole_server idapi_aliases \
  idapi_install fault_host dialog_answer eldata_tool leak_demo web_cgi_program wine_prefix_ready >&2
cd "$build"
. "$build/wine-env.sh"
echo "32-bit code runs here: $VIPC_I386_EXECUTION"
run() { "$build/wine-run.sh" "$@"; }

stamp=$(date +%Y%m%d-%H%M%S)
folder_unix="$WINEPREFIX/drive_c/BrisoleDemo/$stamp"
folder_windows="C:\\BrisoleDemo\\$stamp\\"

# A program started with its output on a descriptor of ours: its first line
# says that it listens, and each wait for it is bounded.
first_line() {  # <descriptor> <what>: the line, or a message and failure
  local line
  if ! IFS= read -r -t 60 -u "$1" line; then
    echo "(the $2 did not start)" >&2
    return 1
  fi
  printf '%s\n' "${line%$'\r'}"
}

echo "== starting the stand-in Brisole server on 127.0.0.1:1001"
# It ends by itself after the two requests (and after two minutes at most).
exec {server_out}< <(exec timeout 120 "$build/wine-run.sh" bin/brisole_server.exe --bind 127.0.0.1 \
  --port 1001 --requests 2 --alias BRISOLE --connection /opt/brisole/data/brisole.gdb \
  --share '\\BRISOLESRV\Brisole')
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
first_line "$server_out" "stand-in Brisole server" || exit 1
tr -d '\r' <&"$server_out" &
server_lines=$!

echo "== SetParameters(0, \"127.0.0.1\", \"$folder_windows\")"
status=0
run bin/installer_host.exe SetParameters 127.0.0.1 "$folder_windows" || status=$?
# After a failure the server may still wait for a request.
[ $status -eq 0 ] || kill $server 2>/dev/null || true
wait $server 2>/dev/null || true
wait $server_lines 2>/dev/null || true
exec {server_out}<&-
trap - EXIT

echo "== $folder_windows""BrisoleInstaller.ini"
ini="$folder_unix/BrisoleInstaller.ini"
if [ ! -f "$ini" ]; then
  echo "(not written)"
  exit $status
fi
tr -d '\r' < "$ini"

ini_value() { tr -d '\r' < "$ini" | sed -n "s/^$1=//p" | head -n 1; }
alias_name=$(ini_value DBAlias)
server_name=$(ini_value ServerName)
export IDAPI_JOURNAL="${folder_windows}engine-calls.txt"

echo
echo "== installing the stand-in database engine"
engine_windows="Z:$(printf '%s' "$build/bin/engine" | tr / '\\')"
run bin/idapi_install.exe "$engine_windows" "${folder_windows}IDAPI32.CFG" | tr -d '\r'

echo
echo "== SetBDEConfig(0, \"$alias_name\", \"$server_name\"), library search restricted to the system folder"
run bin/installer_host.exe --system-dlls-only SetBDEConfig "$alias_name" "$server_name" || status=$?
echo "== the database engine's aliases"
run bin/idapi_aliases.exe | tr -d '\r'
echo "== the calls the database engine received"
tr -d '\r' < "$folder_unix/engine-calls.txt"
echo "== registry"
run reg query 'HKCU\Software\Vesk\Brisole\Settings' | tr -d '\r' | sed '/^$/d'
run reg query 'HKLM\Software\Borland\Database Engine\Settings\SYSTEM\INIT' | tr -d '\r' | sed '/^$/d'

echo
echo "== the exception engine: a fault in the code of a host of the DLL"
# The DLL is copied into the output folder: its log file lands beside it.
engine_unix="$folder_unix/engine"
engine_windows="${folder_windows}engine\\"
mkdir -p "$engine_unix"
cp bin/VInstallParamsClient.dll "$engine_unix/"
if [ -z "${DISPLAY:-}" ]; then
  # The dialog needs a display: the act runs under a virtual one of its own,
  # after the Wine server of the display-less steps above has gone (a server
  # started without a display would hand the dialog a desktop without one).
  wineserver -w 2>/dev/null || true
  xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
  xvfb=()
fi
act_status=0
"${xvfb[@]}" bash -c '
  run() { "$0/wine-run.sh" "$@"; }
  run bin/fault_host.exe "$1VInstallParamsClient.dll" &
  host=$!
  run bin/dialog_answer.exe "$1dialog.png" --email demo@example.com | tr -d "\r"
  host_status=0
  wait $host || host_status=$?
  echo "the host ended with exit status $host_status (0xC0000005, the access violation, as the 8 bits a status keeps: 5)"
' "$build" "$engine_windows" 2>/dev/null || act_status=$?
log=$(ls "$engine_unix"/VInstallParamsClient*.elf 2>/dev/null | head -n 1)
echo "== the stored report, from $(basename "${log:-the log file}")"
if [ -n "$log" ]; then tr -d '\r' < "$log"; else echo "(no log file)"; act_status=1; fi
# The host is built with -g and nothing else: its own DWARF names its frames.
for routine in SaveTheDocument main; do
  if [ -n "$log" ] && ! grep -q "|fault_host.exe *|main.cpp *| *|$routine *|[0-9]" "$log"; then
    echo "(the report does not name $routine of fault_host.exe with its line)"
    act_status=1
  fi
done
echo "== the dialog's picture: $engine_unix/dialog.png"
[ -f "$engine_unix/dialog.png" ] || act_status=1
[ $status -ne 0 ] || status=$act_status

echo
echo "== the detailed dialog: the same fault in a copy of the DLL with DialogKind 3"
detailed_unix="$folder_unix/detailed"
detailed_windows="${folder_windows}detailed\\"
mkdir -p "$detailed_unix"
cp bin/VInstallParamsClient.dll "$detailed_unix/"
detailed_status=0
run bin/eldata_tool.exe dump --module "${detailed_windows}VInstallParamsClient.dll" \
  --extract-debug "${detailed_windows}debug.bin" | tr -d '\r' > "$detailed_unix/options.txt"
sed -i -e 's|^DialogKind = .*|DialogKind = 3|' "$detailed_unix/options.txt"
echo "options changed in the copy:"
grep -E '^(DialogKind|LogFlags|DialogFlags) ' "$detailed_unix/options.txt" | sed 's/^/  /'
run bin/eldata_tool.exe embed --options "${detailed_windows}options.txt" \
  --module "${detailed_windows}VInstallParamsClient.dll" --debug-stream "${detailed_windows}debug.bin" \
  | tr -d '\r' || detailed_status=$?
[ -n "${DISPLAY:-}" ] || wineserver -w 2>/dev/null || true
"${xvfb[@]}" bash -c '
  run() { "$0/wine-run.sh" "$@"; }
  run bin/fault_host.exe "$1VInstallParamsClient.dll" &
  host=$!
  answer_status=0
  run bin/dialog_answer.exe --detailed "$1" | tr -d "\r" || answer_status=$?
  wait $host || true
  exit $answer_status
' "$build" "$detailed_windows" 2>/dev/null || detailed_status=$?
echo "== the detailed dialog's pictures:"
pictures=0
for page in collapsed general call-stack modules processes assembler cpu; do
  if [ -f "$detailed_unix/detailed-$page.png" ]; then
    echo "  $detailed_unix/detailed-$page.png"
    pictures=$((pictures + 1))
  fi
done
[ $pictures -eq 7 ] || { echo "(only $pictures of 7 pictures)"; detailed_status=1; }
detailed_log=$(ls "$detailed_unix"/VInstallParamsClient*.elf 2>/dev/null | head -n 1)
if [ -n "$detailed_log" ] && grep -q "2.5 Type *: EAccessViolation" "$detailed_log"; then
  echo "the report is in $(basename "$detailed_log")"
else
  echo "(the report was not logged)"
  detailed_status=1
fi
[ $status -ne 0 ] || status=$detailed_status

echo
echo "== the engine delivers: the same fault's report filed twice into the stand-in Mantis tracker"
tracker_unix="$folder_unix/tracker"
tracker_windows="${folder_windows}tracker\\"
mkdir -p "$tracker_unix"
exec {tracker_out}< <(exec /usr/bin/python3 "$repo/tools/tracker_server/tracker_server.py" \
  --port 0 --store "$tracker_unix/bugs.json" 2>/dev/null)
tracker=$!
trap 'kill $tracker 2>/dev/null || true' EXIT
listening=$(first_line "$tracker_out" "stand-in tracker" 2>&1) || true
tracker_port=""
[[ "$listening" =~ ^listening\ on\ 127\.0\.0\.1:([0-9]+)$ ]] && tracker_port=${BASH_REMATCH[1]}
deliver_status=0
if [ -z "$tracker_port" ]; then
  echo "${listening:-(the stand-in tracker did not start)}"
  deliver_status=1
else
  echo "the stand-in tracker listens on 127.0.0.1:$tracker_port"
  cp bin/VInstallParamsClient.dll "$tracker_unix/"
  run bin/eldata_tool.exe dump --module "${tracker_windows}VInstallParamsClient.dll" \
    --extract-debug "${tracker_windows}debug.bin" | tr -d '\r' > "$tracker_unix/options.txt"
  # No dialog: the report goes out as soon as it is logged.
  sed -i -e 's|^WebAddress = .*|WebAddress = "http://127.0.0.1/mantis"|' \
    -e "s|^WebServerPort = .*|WebServerPort = $tracker_port|" \
    -e 's|^TrackerLogin = .*|TrackerLogin = "reporter"|' \
    -e 's|^TrackerAuthPassword = .*|TrackerAuthPassword = "secret"|' \
    -e 's|^TrackerProjectName = .*|TrackerProjectName = "Brisole"|' \
    -e 's|^TrackerCategoryName = .*|TrackerCategoryName = "Installer"|' \
    -e 's|^DialogKind = .*|DialogKind = 0|' "$tracker_unix/options.txt"
  echo "options changed in the copy:"
  grep -E '^(WebDelivery|WebAddress|WebServerPort|TrackerLogin|TrackerProjectName|TrackerCategoryName|DialogKind) ' \
    "$tracker_unix/options.txt" | sed 's/^/  /'
  run bin/eldata_tool.exe embed --options "${tracker_windows}options.txt" \
    --module "${tracker_windows}VInstallParamsClient.dll" --debug-stream "${tracker_windows}debug.bin" \
    | tr -d '\r' || deliver_status=$?
  for round in 1 2; do
    # A fault already in the log counts as a duplicate and is not sent again:
    # each run starts with an empty log, as on a second workstation.
    rm -f "$tracker_unix"/VInstallParamsClient*.elf
    "${xvfb[@]}" "$build/wine-run.sh" bin/fault_host.exe "${tracker_windows}VInstallParamsClient.dll" \
      2>/dev/null || true
    echo "== the tracker's bugs after run $round"
    /usr/bin/python3 "$repo/tools/tracker_server/tracker_server.py" --list --store "$tracker_unix/bugs.json" \
      || deliver_status=1
  done
  grep -q -- '- 2\]' "$tracker_unix/bugs.json" || { echo "(the second run did not raise the counter)"; deliver_status=1; }
fi
kill $tracker 2>/dev/null || true
wait $tracker 2>/dev/null || true
exec {tracker_out}<&-
trap - EXIT
[ $status -ne 0 ] || status=$deliver_status

echo
echo "== leak detection: a program that carries the engine leaks objects and blocks, then exits"
leaks_unix="$folder_unix/leaks"
leaks_windows="${folder_windows}leaks\\"
mkdir -p "$leaks_unix"
leaks_status=0
run bin/leak_demo.exe "${leaks_windows}leak_demo.elf" 2>/dev/null || leaks_status=$?
echo "== the stored leak report, from leak_demo.elf"
if [ -f "$leaks_unix/leak_demo.elf" ]; then
  tr -d '\r' < "$leaks_unix/leak_demo.elf" | grep -E '^  2\.[56] '
  tr -d '\r' < "$leaks_unix/leak_demo.elf" | sed -n '/^Call Stack Information:/,/^Modules Information:/p' \
    | sed '$d'
  for routine in OpenDocuments FillCache; do
    grep -q "|$routine *|[0-9]" "$leaks_unix/leak_demo.elf" \
      || { echo "(the report does not name $routine with its line)"; leaks_status=1; }
  done
else
  echo "(no leak report)"
  leaks_status=1
fi
[ $status -ne 0 ] || status=$leaks_status

echo
echo "== a web program: a CGI program that carries the engine faults while it answers a request"
web_unix="$folder_unix/web"
mkdir -p "$web_unix"
web_status=0
REQUEST_METHOD=GET QUERY_STRING=fault run bin/web_cgi_program.exe >"$web_unix/answer.txt" 2>/dev/null || true
echo "== what the browser receives (the header text, then the page's first lines)"
tr -d '\r' < "$web_unix/answer.txt" | sed -n '1,/^<title>/p'
tr -d '\r' < "$web_unix/answer.txt" | grep -E 'An error has occurred|2\.[56] ' | sed 's/<br>$//' | head -4
# The page is what follows the header text's empty line.
python3 - "$web_unix/answer.txt" "$web_unix/error_page.html" <<'PY' || web_status=1
import sys
answer = open(sys.argv[1], "rb").read()
head, _, page = answer.partition(b"\r\n\r\n")
length = int([l for l in head.split(b"\r\n") if l.startswith(b"Content-Length:")][0].split(b":")[1])
open(sys.argv[2], "wb").write(page)
print("Content-Length %d, page %d bytes: %s" % (length, len(page), "equal" if length == len(page) else "DIFFERENT"))
sys.exit(0 if length == len(page) else 1)
PY
if command -v chromium >/dev/null; then
  profile=$(mktemp -d)
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$profile" \
    --window-size=1000,700 --screenshot="$web_unix/error_page.png" "file://$web_unix/error_page.html" \
    >/dev/null 2>&1 && echo "the page as a browser shows it: $web_unix/error_page.png" || web_status=1
  rm -rf "$profile"
fi
[ $status -ne 0 ] || status=$web_status
exit $status
