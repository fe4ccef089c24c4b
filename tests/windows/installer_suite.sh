#!/usr/bin/env bash
# The Windows release files: the installer and its uninstaller run under Wine
# in fresh 64-bit and 32-bit prefixes, silently and through the installer's
# pages, and the zip taken apart.
#
#   tests/windows/installer_suite.sh <work-dir> <dist-dir> <icon>
#
# <dist-dir> holds what scripts/package-windows.sh makes; <icon> is the
# kestrane.ico the build draws. DISPLAY must name an X server with a black,
# empty screen: the installer's pages and the saver need one. The prefixes
# go to <work-dir>, screenshots to <work-dir>/screenshots. Prints one line
# per check and closes with "N passed, M failed"; the exit status is 1 if
# any check failed.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR source=../lib/checks.sh
source "$(dirname "$0")/../lib/checks.sh"

work=$(realpath -m "$1")
dist=$(realpath "$2")
icon=$(realpath "$3")
shots="$work/screenshots"
mkdir -p "$shots"
rm -f "$shots"/*.png

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# The current label as part of a file name.
tag() { tr -cs 'A-Za-z0-9' '-' <<<"$label" | sed 's/-$//'; }

# Debian's wine command runs programs in a prefix's system folder, its own
# reg.exe included, as 32-bit ones, which see SysWOW64 there and the 32-bit
# registry view. Windows starts a screen saver from a 64-bit program, so
# whatever must see what Windows sees goes through the 64-bit loader.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
view64=/reg:64   # ignored by a 32-bit prefix, whose registry has one view

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrane'
desktop_key='HKCU\Control Panel\Desktop'
program_dir='C:\Program Files\Kestrane'

zips=("$dist"/kestrane-*-windows.zip)
zip=${zips[0]}
version=$(basename "$zip" | sed -n 's/^kestrane-\(.*\)-windows\.zip$/\1/p')
setup="$dist/kestrane-$version-setup.exe"
if [ -z "$version" ] || [ ! -f "$setup" ]; then
    echo "installer_suite: no kestrane-<version>-windows.zip and kestrane-<version>-setup.exe in $dist"
    exit 1
fi

# --- helpers ------------------------------------------------------------------

# reg_value <key> <name> [<option>]: prints the value's data (a DWORD as
# 0x...); fails when there is no such value.
reg_value() {
    local out
    out=$(wine reg query "$1" /v "$2" "${@:3}" 2>/dev/null | tr -d '\r') || return 1
    awk -F '    ' -v name="$2" '$2 == name { print $4; found = 1 } END { exit !found }' <<<"$out"
}
reg_key() { wine reg query "$@" >/dev/null 2>&1; }
no_reg_key() { ! reg_key "$@"; }
no_reg_value() { ! reg_value "$@" >/dev/null; }
set_saver() { wine reg add "$desktop_key" /v SCRNSAVE.EXE /d "$1" /f >/dev/null 2>&1; }
clear_saver() { wine reg delete "$desktop_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1; true; }
saver_is() { [ "$(reg_value "$desktop_key" SCRNSAVE.EXE)" = "$1" ]; }

drive_c() { echo "$WINEPREFIX/drive_c"; }
listing() { (cd "$1" 2>/dev/null && echo *); }
# names_installed <windows path>: the path leads to the installed saver, as
# a 64-bit program sees it.
names_installed() { [ "$("$wine64" winepath -u "$1" 2>/dev/null | tr -d '\r')" -ef "$scr" ]; }

# use_prefix <dir>: the prefix the following commands work in.
use_prefix() {
    export WINEPREFIX=$1
    scr="$(drive_c)/windows/system32/kestrane.scr"
    installed="$(drive_c)/Program Files/Kestrane"
}

install_silently() {  # install_silently [<option>...]
    local log
    log=$work/$(tag)-setup.txt
    wine "$setup" /S "$@" >"$log" 2>&1
    local rc=$?
    check "setup.exe /S${*:+ $*} ends with status 0" "status $rc, see $log" test "$rc" -eq 0
}

all_gone() { [ ! -e "$scr" ] && [ ! -e "$installed" ] && no_reg_key "$uninstall_key" $view64; }

# uninstall_silently: runs the QuietUninstallString the key holds, as Windows'
# Apps settings would. An NSIS uninstaller copies itself to the temporary
# folder, starts the copy and ends at once, so this waits for its work to be
# done.
uninstall_silently() {
    local quiet
    uninstall_seconds="-"
    quiet=$(reg_value "$uninstall_key" QuietUninstallString $view64)
    if ! [[ $quiet =~ ^\"([^\"]+)\"\ (.*)$ ]]; then
        fail "QuietUninstallString is a quoted path and options" "$quiet"
        return 1
    fi
    local t0=$SECONDS
    # shellcheck disable=SC2086
    wine "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]} >"$work/$(tag)-uninstall.txt" 2>&1
    wait_for 20000 all_gone
    uninstall_seconds=$((SECONDS - t0))
}

# --- the installer's pages --------------------------------------------------------

window=""
# panel <dark|light>: the left part of the installer's window is the dark
# side picture of the welcome and finish pages, or the light background of
# the pages between.
panel() {
    # shellcheck disable=SC2034  # set by xdotool's --shell output
    local X Y WIDTH HEIGHT SCREEN mean
    eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)" || return 1
    mean=$(import -window root -crop "150x250+$((X + 20))+$((Y + 40))" +repage -colorspace gray \
        -format '%[fx:mean]' info: 2>/dev/null) || return 1
    case $1 in
        dark) awk -v m="$mean" 'BEGIN { exit !(m < 0.4) }' ;;
        light) awk -v m="$mean" 'BEGIN { exit !(m > 0.6) }' ;;
    esac
}
find_window() { window=$(xdotool search --name '^Kestrane Setup$' 2>/dev/null | head -n 1); [ -n "$window" ]; }

# install_by_pages <keys on the finish page>: runs the installer with the
# keyboard as a user does: Enter on the welcome page, Enter ("I Agree") on
# the licence, then the given keys on the finish page once the files are in.
# True when it got there and the installer ended with status 0.
install_by_pages() {
    # shellcheck disable=SC2034  # set by xdotool's --shell output
    local finish_keys=$1 setup_pid X Y WIDTH HEIGHT SCREEN
    wine "$setup" >"$work/$(tag)-setup.txt" 2>&1 &
    setup_pid=$!
    pids+=("$setup_pid")
    if ! wait_for 20000 find_window || ! wait_for 10000 panel dark; then
        pages_problem="no welcome page"
        return 1
    fi
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The pointer over the window's text gives it the keyboard on a server
    # with no window manager.
    xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 3)) sleep 0.3 key Return
    if ! wait_for 10000 panel light; then pages_problem="no licence page"; return 1; fi
    xdotool key Return
    if ! wait_for 30000 panel dark; then pages_problem="no finish page"; return 1; fi
    import -window root "$shots/$(tag)-finish.png"
    # shellcheck disable=SC2086
    xdotool key $finish_keys
    if ! ends_within "$setup_pid" 10; then pages_problem="the installer did not end"; return 1; fi
    ((status == 0)) || { pages_problem="status $status"; return 1; }
}

# --- checks ---------------------------------------------------------------------

# check_installed <file says> <zip member>: what a silent install leaves.
check_installed() {
    local kind=$1 member=$2 value expect name total size
    kind_found=$(file -b "$scr" 2>&1)
    check "C:\\windows\\system32\\kestrane.scr is a $kind" "$kind_found" grep -q "^$kind" <<<"$kind_found"
    check "it is the zip's $member" "differs" cmp -s "$scr" "$work/zip/$member"
    check "$program_dir holds uninstall.exe and LICENSE.txt" "$(listing "$installed")" \
        test "$(listing "$installed")" = "LICENSE.txt uninstall.exe"
    check "the uninstaller carries the program's icon" "" has_icon "$installed/uninstall.exe"

    local expected=(
        "DisplayName=Kestrane Screen Saver"
        "DisplayVersion=$version"
        "Publisher=the Kestrane developers"
        "UninstallString=\"$program_dir\\uninstall.exe\""
        "QuietUninstallString=\"$program_dir\\uninstall.exe\" /S"
        "NoModify=0x1"
        "NoRepair=0x1"
    )
    for expect in "${expected[@]}"; do
        name=${expect%%=*}
        value=$(reg_value "$uninstall_key" "$name" $view64)
        check "the Uninstall key has $expect" "${value:-no such value}" test "$value" = "${expect#*=}"
    done
    total=$(cat "$scr" "$installed"/* 2>/dev/null | wc -c)
    size=$(($(reg_value "$uninstall_key" EstimatedSize $view64 || echo -1)))
    check "EstimatedSize is the files' size in KB ($size)" "$total bytes" \
        test "$size" -ge $((total / 1024)) -a "$size" -le $((total / 1024 + 1))
}

check_removed() {
    check "the uninstaller removes kestrane.scr (in $uninstall_seconds s)" "still there" test ! -e "$scr"
    check "the uninstaller removes $program_dir with uninstall.exe and LICENSE.txt" \
        "$(listing "$installed")" test ! -e "$installed"
    check "the uninstaller removes the Uninstall key" "still there" no_reg_key "$uninstall_key" $view64
}

has_icon() {  # has_icon <file>: the file holds the icon's picture as it is in kestrane.ico
    local image program
    image=$(tail -c +23 "$icon" | xxd -p | tr -d '\n')
    program=$(xxd -p "$1" | tr -d '\n')
    [[ $program == *"$image"* ]]
}

# --- the zip ----------------------------------------------------------------------

label=zip
rm -rf "$work/zip"
mkdir -p "$work/zip"
members=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
check "$(basename "$zip") holds README.txt, LICENSE.txt and one kestrane.scr in each of 32-bit/ and 64-bit/" \
    "$members" test "$members" = "32-bit/kestrane.scr 64-bit/kestrane.scr LICENSE.txt README.txt "
unzip -q -o "$zip" -d "$work/zip"
for expect in "64-bit/kestrane.scr:PE32+ executable (GUI) x86-64" "32-bit/kestrane.scr:PE32 executable (GUI) Intel 80386"; do
    kind=$(file -b "$work/zip/${expect%%:*}" 2>&1)
    check "${expect%%:*} is a ${expect#*:}" "$kind" grep -q "^${expect#*:}" <<<"$kind"
done
for text in README.txt LICENSE.txt; do
    check "$text ends every line with CR LF" "$(grep -c -v $'\r$' "$work/zip/$text") lines without" \
        test "$(grep -c -v $'\r$' "$work/zip/$text")" -eq 0
done
check "LICENSE.txt is the MIT licence of the repository" "differs" \
    cmp -s <(tr -d '\r' <"$work/zip/LICENSE.txt") "$(dirname "$0")/../../LICENSE"
check "README.txt names the installer beside it, $(basename "$setup")" "" \
    grep -qF "$(basename "$setup")" "$work/zip/README.txt"

label=setup
check "$(basename "$setup") is an NSIS installer for 32-bit Windows, which every Windows runs" "$(file -b "$setup")" \
    grep -q "^PE32 executable (GUI) Intel 80386.*Nullsoft Installer" <<<"$(file -b "$setup")"
check "the installer carries the program's icon" "" has_icon "$setup"
info=$(strings -el "$setup" | tr '\n' '|')
check "the installer's version information says Kestrane $version" "$info" \
    grep -qF "ProductName|Kestrane Screen Saver|ProductVersion|$version|" <<<"$info"

# --- fresh prefixes -------------------------------------------------------------

# Both at once: making one takes 10 to 25 seconds, mostly waiting.
started=$SECONDS
make_prefix() {
    rm -rf "$1"
    WINEPREFIX=$1 WINEARCH=$2 wineboot -i >"$1.log" 2>&1 &&
        WINEPREFIX=$1 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 &&
        { WINEPREFIX=$1 wineserver -k 2>/dev/null; WINEPREFIX=$1 wineserver -p; }
}
make_prefix "$work/prefix64" win64 &
boot64=$!
make_prefix "$work/prefix32" win32 &
boot32=$!
wait "$boot64"
ok64=$?
wait "$boot32"
ok32=$?
echo "installer: prefixes made in $((SECONDS - started)) s ($(wine --version))"
cleanup() {
    stop_all
    local prefix
    for prefix in "$work/prefix64" "$work/prefix32"; do
        [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
    done
}
trap cleanup EXIT

# --- 64-bit Windows ---------------------------------------------------------------

if ((ok64 == 0)); then
    use_prefix "$work/prefix64"

    label="win64, another saver chosen"
    other='C:\windows\system32\other.scr'
    set_saver "$other"
    install_silently
    check_installed "PE32+ executable (GUI) x86-64" 64-bit/kestrane.scr
    check "no kestrane.scr in C:\\windows\\syswow64" "$(file -b "$(drive_c)/windows/syswow64/kestrane.scr")" \
        test ! -e "$(drive_c)/windows/syswow64/kestrane.scr"
    check "the Uninstall key is in the 64-bit registry view only" "it is in the 32-bit view too" \
        no_reg_key "$uninstall_key" /reg:32
    check "a silent install leaves SCRNSAVE.EXE naming the other saver" "$(reg_value "$desktop_key" SCRNSAVE.EXE)" \
        saver_is "$other"
    uninstall_silently
    check_removed
    check "the uninstaller leaves SCRNSAVE.EXE naming the other saver" "$(reg_value "$desktop_key" SCRNSAVE.EXE)" \
        saver_is "$other"

    label="win64, /MAKECURRENT"
    clear_saver
    install_silently /MAKECURRENT
    current=$(reg_value "$desktop_key" SCRNSAVE.EXE)
    check "SCRNSAVE.EXE ($current) names the installed saver" "" names_installed "$current"
    check "ScreenSaveActive is 1" "$(reg_value "$desktop_key" ScreenSaveActive)" \
        test "$(reg_value "$desktop_key" ScreenSaveActive)" = 1
    # As Windows starts it: "<SCRNSAVE.EXE> /s", from a 64-bit program.
    "$wine64" "$current" /s >"$work/$(tag)-s.txt" 2>&1 &
    saver=$!
    pids+=("$saver")
    lit() {
        import -window root "$shots/win64-current-s.png" &&
            (($(convert "$shots/win64-current-s.png" -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:) >= 20))
    }
    if wait_for 8000 lit; then
        xdotool key space
        if ends_within "$saver" 5; then
            pass "\"$current /s\" started by a 64-bit program draws ($shots/win64-current-s.png) and ends on a key"
        else
            fail "\"$current /s\" ends on a key" "still running"
        fi
    else
        fail "\"$current /s\" started by a 64-bit program draws" "$(cat "$work/$(tag)-s.txt")"
    fi
    stop_all
    uninstall_silently
    check_removed
    check "the uninstaller deletes SCRNSAVE.EXE, which named its saver" "$(reg_value "$desktop_key" SCRNSAVE.EXE)" \
        no_reg_value "$desktop_key" SCRNSAVE.EXE
    check "and sets ScreenSaveActive to 0" "$(reg_value "$desktop_key" ScreenSaveActive)" \
        test "$(reg_value "$desktop_key" ScreenSaveActive)" = 0

    # SCRNSAVE.EXE as other tools may have written it: the same file in
    # other letters, and another copy of Kestrane (the zip's, installed by
    # right-click), which stays.
    label="win64, SCRNSAVE.EXE"
    for case in 'C:\WINDOWS\SYSTEM32\KESTRANE.SCR:deleted' 'C:\users\Public\Downloads\64-bit\kestrane.scr:kept'; do
        value=${case%:*}
        install_silently
        set_saver "$value"
        uninstall_silently
        if [ "${case##*:}" = deleted ]; then
            check "the uninstaller deletes $value" "$(reg_value "$desktop_key" SCRNSAVE.EXE)" \
                no_reg_value "$desktop_key" SCRNSAVE.EXE
        else
            check "the uninstaller keeps $value" "$(reg_value "$desktop_key" SCRNSAVE.EXE)" saver_is "$value"
        fi
        clear_saver
    done

    # Through the pages, the finish page's box starts ticked.
    for case in "Return:made current" "space Return:left alone"; do
        keys=${case%%:*}
        label="win64, pages, ${case#*:}"
        set_saver "$other"
        if install_by_pages "$keys"; then
            pass "Enter, Enter, then \"$keys\" on the finish page install Kestrane ($shots/$(tag)-finish.png)"
            if [ "${case#*:}" = "made current" ]; then
                current=$(reg_value "$desktop_key" SCRNSAVE.EXE)
                check "Finish with the box ticked makes SCRNSAVE.EXE name the installed saver ($current)" "" \
                    names_installed "$current"
            else
                check "Finish with the box unticked leaves SCRNSAVE.EXE naming the other saver" "$(reg_value "$desktop_key" SCRNSAVE.EXE)" \
                    saver_is "$other"
            fi
        else
            fail "Enter, Enter, then \"$keys\" on the finish page install Kestrane" "$pages_problem; $(import -window root "$shots/$(tag)-stuck.png" && echo "$shots/$(tag)-stuck.png")"
        fi
        stop_all
        reg_key "$uninstall_key" $view64 && uninstall_silently
        clear_saver
    done
else
    label=win64
    fail "a fresh 64-bit prefix" "see $work/prefix64.log"
fi

# --- 32-bit Windows ---------------------------------------------------------------

if ((ok32 == 0)); then
    use_prefix "$work/prefix32"
    label=win32
    install_silently
    check_installed "PE32 executable (GUI) Intel 80386" 32-bit/kestrane.scr
    uninstall_silently
    check_removed
else
    label=win32
    fail "a fresh 32-bit prefix" "see $work/prefix32.log"
fi

echo "installer: screenshots in $shots"
summary
