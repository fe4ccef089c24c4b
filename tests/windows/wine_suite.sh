#!/usr/bin/env bash
# The Windows suite: each build's kestrane.scr and test programs under Wine,
# on an X server, driven by xdotool and checked by what the screen shows,
# what the settings file holds and how the processes end.
#
#   tests/windows/wine_suite.sh <work-dir> <build-dir>...
#
# scripts/test-windows.sh builds the trees and provides the environment:
# DISPLAY, an X server with a 1024x768 screen and nothing else on it;
# WINEPREFIX, a ready prefix whose X11 driver does not hand windows to a
# window manager; WINEDEBUG and WINEDLLOVERRIDES. Screenshots go to
# <work-dir>/screenshots. For the two-monitor checks it also provides
# TWO_MONITORS_DISPLAY, a second X server whose 1824x768 screen RandR
# splits into two monitors, 1024x768+0+0 (primary) and 800x600+1024+0, and
# TWO_MONITORS_WINEPREFIX, a prefix like WINEPREFIX whose X11 driver reads
# the monitors through Xinerama (UseXRandR N; through RandR, Wine 8 takes
# outputs for monitors, and this screen has one); without them those
# checks are skipped. Likewise for the display-change checks: MODES_DISPLAY,
# a third X server with a 1024x768 screen whose one output also has an
# 800x600 mode, and MODES_WINEPREFIX, a prefix like WINEPREFIX for it. Prints one line per check and closes with
# "N passed, M failed" (", K skipped" when a check cannot run here); the
# exit status is 1 if any check failed.
set -uo pipefail

work=$(realpath -m "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../lib/checks.sh
source "$here/../lib/checks.sh"
shots="$work/screenshots"
mkdir -p "$shots"
rm -f "$shots"/*.png

# has_lines <text> <line>...: every line is in the text, whole.
has_lines() {
    local text=$1 line
    shift
    for line in "$@"; do grep -qxF "$line" <<<"$text" || return 1; done
}

# contains <text> <string>...: every string is somewhere in the text.
contains() {
    local text=$1 string
    shift
    for string in "$@"; do grep -qF -- "$string" <<<"$text" || return 1; done
}

source "$here/../../scripts/lib/version.sh"

# --- processes ----------------------------------------------------------------

# start <output-file> <program> <argument>...: runs a Windows program in the
# background; its process id is in $started.
start() {
    local out=$1
    shift
    wine "$@" >"$out" 2>&1 &
    started=$!
    pids+=("$started")
}

# --- the screen ---------------------------------------------------------------

shot() { import -window root "$shots/$1.png" && echo "$shots/$1.png"; }

# The saver's fifteen colours besides black (saver/palette.cpp).
palette_opaque=(-fill black)
for c in 000080 008000 008080 800000 800080 808000 C0C0C0 808080 0000FF 00FF00 00FFFF FF0000 FF00FF FFFF00 FFFFFF; do
    palette_opaque+=(-opaque "#$c")
done

# pixels <image> <geometry|""> <what>: how many pixels of the image (or of
# the part "WxH+X+Y") are not black, are of no colour of the saver's, or
# are of the colour "#rrggbb".
pixels() {
    local image=$1 crop=() what=$3
    [ -n "$2" ] && crop=(-crop "$2" +repage)
    case "$what" in
        not-black) convert "$image" "${crop[@]}" -fill white +opaque black -format '%[fx:round(mean*w*h)]' info: ;;
        foreign) convert "$image" "${crop[@]}" "${palette_opaque[@]}" -fill white +opaque black \
                     -format '%[fx:round(mean*w*h)]' info: ;;
        \#*) convert "$image" "${crop[@]}" -fill black +opaque "$what" -fill white -opaque "$what" \
                 -format '%[fx:round(mean*w*h)]' info: ;;
    esac
}

# The saver's picture: lines in its colours on black, covering the given
# part of the screen, at least `min` pixels of them.
saver_picture() {  # saver_picture <image> <geometry|""> <area> <min>
    local image=$1 geometry=$2 area=$3 min=$4
    local lit foreign
    lit=$(pixels "$image" "$geometry" not-black)
    foreign=$(pixels "$image" "$geometry" foreign)
    picture="$lit lit pixels, $foreign of other colours"
    ((foreign == 0 && lit >= min && lit * 10 <= area))
}

# wait_for_picture <name> <geometry|""> <area> <seconds>: screenshots until
# the saver's picture shows; the last one is kept as <name>.
wait_for_picture() {
    local name=$1 geometry=$2 area=$3 deadline=$((SECONDS + $4))
    while :; do
        shot "$name" >/dev/null
        saver_picture "$shots/$name.png" "$geometry" "$area" 20 && return 0
        ((SECONDS >= deadline)) && return 1
        sleep 0.3
    done
}

# Everything but the saver is painted over in this colour first, so a
# black screen can only be the saver's.
backdrop="#336699"
paint_backdrop() {
    convert -size 8x8 "xc:$backdrop" "$work/backdrop.png"
    display -window root "$work/backdrop.png" 2>/dev/null || true
}

# --- checks of one build -------------------------------------------------------

check_binary() {
    local scr=$1 expect=$2 objdump=$3
    local kind dlls others
    kind=$(file -b "$scr")
    check "file says $expect GUI" "$kind" grep -q "^$expect (GUI)" <<<"$kind"
    dlls=$("$objdump" -p "$scr" | awk '/DLL Name:/ {print $3}' | sort -f | tr '\n' ' ')
    others=$(tr ' ' '\n' <<<"$dlls" | grep -v -i -x -E 'kernel32\.dll|user32\.dll|gdi32\.dll|msvcrt\.dll|' || true)
    check "imports only system DLLs: $dlls" "also $others" test -z "$others"
    # The version the build was configured with, wherever the resources
    # show it: windres reads them back out of the program.
    local version quad resources
    version=$(project_version "$(dirname "$scr")")
    quad=$(windows_version "$version")
    resources=$("${objdump%objdump}windres" -J coff -O rc -i "$scr" 2>&1)
    check "the About box, the version resource and the manifest say version $version" \
        "$("${objdump%objdump}windres" -J coff -O rc -i "$scr" | grep -E 'Version [0-9]|VERSION|Version"|version=""' | head -n 4 | tr -s ' \n' ' ')" \
        contains "$resources" "\\nVersion $version\\n" "FILEVERSION ${quad//./, }" "PRODUCTVERSION ${quad//./, }" \
        "VALUE \"FileVersion\", \"${quad//./, }\"" "VALUE \"ProductVersion\", \"${quad//./, }\"" \
        "name=\"\"Kestrane.ScreenSaver\"\" version=\"\"$quad\"\""
    echo "       $(stat -c %s "$scr") bytes: $scr"
}

check_line_probe() {
    local exe=$1 out="$work/$label-line_probe.txt"
    wine "$exe" >"$out" 2>&1
    local rc=$?
    check "the real GDI draws every line of tests/line_table.h as the table says" \
        "$(grep -c expected "$out") lines differ, exit $rc; see $out" \
        test "$rc" -eq 0 -a "$(tail -n 1 "$out" | tr -d '\r')" = "mismatches: 0"
}

check_full_screen() {
    local scr=$1
    paint_backdrop
    xdotool mousemove 512 384
    start "$work/$label-s.txt" "$scr" /s
    local saver=$started
    if wait_for_picture "$label-s" "" $((1024 * 768)) 6; then
        pass "/s covers the screen in black and draws lines in the saver's colours ($picture; $shots/$label-s.png)"
    else
        fail "/s covers the screen in black and draws lines in the saver's colours" "$picture; $shots/$label-s.png"
    fi

    start "$work/$label-s2.txt" "$scr" /s
    local second=$started
    if ends_within "$second" 5 && running "$saver"; then
        pass "a second /s ends at once (status $status) and leaves the running saver alone"
    else
        fail "a second /s ends at once and leaves the running saver alone" \
            "second $(running "$second" && echo running || echo ended), first $(running "$saver" && echo running || echo ended)"
    fi

    # Pointer jitter of a pixel or two is no user. The pointer goes back to
    # the middle when xdotool ends.
    xdotool mousemove 514 386 sleep 0.3 mousemove 511 383 sleep 0.3
    sleep 0.5
    check "/s stays on a pointer move of two pixels" "the saver ended" running "$saver"

    local t0
    t0=$(now_ms)
    xdotool key space
    if ends_within "$saver" 3; then
        pass "/s ends on a key press, in $(($(now_ms) - t0)) ms, status $status"
    else
        fail "/s ends on a key press" "still running after 3 s"
    fi
    shot "$label-s-after-key" >/dev/null
    check "the screen is given back after the key press" "$shots/$label-s-after-key.png" \
        test "$(pixels "$shots/$label-s-after-key.png" "" "$backdrop")" -eq $((1024 * 768))

    start "$work/$label-s3.txt" "$scr" /s
    saver=$started
    wait_for_picture "$label-s-before-move" "" $((1024 * 768)) 6
    xdotool mousemove 300 300 sleep 0.5 mousemove 340 300 sleep 0.5
    if ends_within "$saver" 3; then
        pass "/s ends on a pointer move, status $status"
    else
        fail "/s ends on a pointer move" "still running 3 s after the move"
    fi
    stop_all
}

# The settings dialog. The focus starts on OK, and the arrow keys move it
# on from there as Windows' dialog manager does (Right: Cancel, the icon,
# About), never to the speed scroll bar, which has no tab stop; Enter would
# then open the About box. So the suite clicks the bar's right arrow,
# where the dialog probe says it is.
check_settings() {
    local scr=$1 probe=$2
    local ini="$WINEPREFIX/drive_c/windows/control.ini"
    local title="Kestrane Screen Saver" out state x y
    rm -f "$ini"

    start "$work/$label-c.txt" "$scr" /c
    local dialog=$started
    state=$(wine "$probe" "$title" 8000 | tr -d '\r')
    shot "$label-c" >/dev/null
    check "/c shows dialog 2003, \"$title\" ($shots/$label-c.png)" "$state" \
        has_lines "$state" "controls 101 111 103 104 1 2 107 1000"
    check "the dialog starts at speed 26 on a scale of 10 to 30 with the focus on OK" "$state" \
        has_lines "$state" "focus 1" "speed 26 10 30"
    check "the manifest makes the program per-monitor DPI aware" "$state" has_lines "$state" "dpi-awareness 2"

    read -r x y < <(awk '/^right-arrow/ {print $2, $3}' <<<"$state")
    xdotool mousemove "$x" "$y" click 1 sleep 0.2 click 1 sleep 0.2 click 1 sleep 0.3
    state=$(wine "$probe" "$title" 2000 | tr -d '\r')
    check "three clicks on the right arrow make the speed 29" "$state" grep -q "^speed 29 " <<<"$state"
    xdotool key Return
    if ends_within "$dialog" 3; then
        pass "Enter closes the dialog (status $status)"
    else
        fail "Enter closes the dialog" "still open after 3 s"
    fi
    check "Enter leaves Speed=29 in control.ini, in the section with the empty name" \
        "$(cat -A "$ini" 2>&1)" test "$(tr -d '\r' <"$ini" 2>/dev/null)" = "Speed=29"

    cp "$ini" "$work/control.ini.before"
    start "$work/$label-c2.txt" "$scr" /c
    dialog=$started
    state=$(wine "$probe" "$title" 8000 | tr -d '\r')
    check "the dialog reads the stored speed back" "$state" grep -q "^speed 29 " <<<"$state"
    read -r x y < <(awk '/^right-arrow/ {print $2, $3}' <<<"$state")
    xdotool mousemove "$x" "$y" click 1 sleep 0.2 click 1 sleep 0.3
    xdotool key Escape
    if ends_within "$dialog" 3; then
        pass "Escape closes the dialog (status $status)"
    else
        fail "Escape closes the dialog" "still open after 3 s"
    fi
    check "Escape leaves control.ini as it was" "$(cat -A "$ini" 2>&1)" cmp -s "$ini" "$work/control.ini.before"
    stop_all
}

# The preview. Wine 8 (Debian 12's) shows nothing a process draws in a
# child window whose top-level window belongs to another process: such a
# window has no X drawable there. A stand-in painter finds out first; the
# saver's pixels are checked only where the painter's show. Everywhere,
# Wine's relay log of the saver's GetDC, MoveToEx and LineTo calls shows
# what it draws, and in which window.
check_preview() {
    local scr=$1 parent=$2
    local stop="$work/stop-preview" handle left top width height
    local stop_windows
    stop_windows=$(winepath -w "$stop")

    # open_parent: starts the preview parent; its handle and client area
    # are then in handle, left, top, width and height.
    open_parent() {
        rm -f "$stop" "$work/$label-parent.txt"
        start "$work/$label-parent.txt" "$parent" "$stop_windows" 60
        parent_pid=$started
        local deadline=$((SECONDS + 8))
        until [ -s "$work/$label-parent.txt" ] || ((SECONDS >= deadline)); do sleep 0.05; done
        read -r handle left top width height < <(head -n 1 "$work/$label-parent.txt" | tr -d '\r')
        [ -n "${height:-}" ]
    }

    if ! open_parent; then
        fail "the preview parent starts" "$(cat "$work/$label-parent.txt")"
        stop_all
        return
    fi
    local area="${width}x${height}+${left}+${top}"
    start "$work/$label-painter.txt" "$parent" --paint "$handle"
    sleep 1.5
    shot "$label-p-painter" >/dev/null
    local painted
    painted=$(pixels "$shots/$label-p-painter.png" "$area" "#669933")
    touch "$stop"
    ends_within "$parent_pid" 5
    stop_all
    local shows_other_processes=0
    ((painted == width * height)) && shows_other_processes=1

    open_parent
    check "the preview parent is $width x $height" "$(head -n 1 "$work/$label-parent.txt")" \
        test "$width x $height" = "152 x 112"
    wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d 'user32.GetDC;gdi32.MoveToEx;gdi32.LineTo' /f \
        >/dev/null 2>&1
    local log="$work/$label-p.txt"
    WINEDEBUG=-all,+relay start "$log" "$scr" /p "$handle"
    local saver=$started
    if ((shows_other_processes)); then
        if wait_for_picture "$label-p" "$area" $((width * height)) 6; then
            pass "/p draws the saver's picture over the whole preview window ($picture; $shots/$label-p.png)"
        else
            fail "/p draws the saver's picture over the whole preview window" "$picture; $shots/$label-p.png"
        fi
        local ring="$((width + 80))x$((height + 80))+$((left - 40))+$((top - 40))"
        check "/p draws nothing outside the preview window" "$shots/$label-p.png" \
            test "$(pixels "$shots/$label-p.png" "$ring" "#336699")" -eq $(((width + 80) * (height + 80) - width * height))
    else
        sleep 2
        shot "$label-p" >/dev/null
        skip "/p shows the saver's picture in the preview window" \
            "this Wine shows no drawing of a process in another process's window: a stand-in painter showed $painted of $((width * height)) pixels"
    fi

    # The display settings end a preview by destroying its window; input
    # over the preview is not the saver's business.
    xdotool mousemove $((left + 20)) $((top + 20)) sleep 0.3 mousemove $((left + 120)) $((top + 90)) sleep 0.3 \
        click 1 sleep 0.3 key space
    sleep 0.5
    check "/p stays on pointer moves, clicks and key presses" "the saver ended" running "$saver"
    touch "$stop"
    ends_within "$parent_pid" 5
    local report child
    report=$(tr -d '\r' <"$work/$label-parent.txt")
    child=$(awk '/^child:/ {print $2}' <<<"$report")
    check "/p makes one child of the preview window filling its client area" "$report" \
        has_lines "$report" "children: 1" "child: $child 0 0 152 112"
    if ends_within "$saver" 3; then
        pass "/p ends when the preview window is destroyed (status $status)"
    else
        fail "/p ends when the preview window is destroyed" "still running 3 s later"
    fi
    local drawn
    drawn=$(drawing_in_window "$log" "${child:-0}" "$width" "$height")
    check "/p draws its figure in its child window, within the preview's $width x $height ($drawn)" \
        "see $log" grep -q "^[1-9][0-9]* lines, first 3 inside" <<<"$drawn"

    local argument
    for argument in "/p 12345" "/p"; do
        # shellcheck disable=SC2086
        start "$work/$label-p-none.txt" "$scr" $argument
        if ends_within "$started" 5; then
            check "\"$argument\", naming no window, ends at once" "status $status" test "$status" -eq 0
        else
            fail "\"$argument\", naming no window, ends at once" "still running after 5 s"
        fi
    done
    stop_all
}

# A saver on a machine with two monitors covers both: the primary with the
# saver's picture, the other in black, and input over either ends it.
check_two_monitors() {
    local scr=$1 probe=$2
    if [ -z "${TWO_MONITORS_DISPLAY:-}" ] || [ -z "${TWO_MONITORS_WINEPREFIX:-}" ]; then
        skip "/s covers both monitors of a two-monitor display" \
            "no TWO_MONITORS_DISPLAY and TWO_MONITORS_WINEPREFIX"
        return
    fi
    local -x DISPLAY=$TWO_MONITORS_DISPLAY WINEPREFIX=$TWO_MONITORS_WINEPREFIX
    local primary=1024x768+0+0 second=800x600+1024+0
    local layout
    layout=$(wine "$probe" | tr -d '\r')
    if ! has_lines "$layout" "monitors 2" "monitor 0 0 1024 768 primary" "monitor 1024 0 1824 600" \
        "screen 1024 768"; then
        fail "Wine sees two monitors, $primary (primary) and $second" "$(tr '\n' ';' <<<"$layout")"
        skip "/s covers both monitors of a two-monitor display" "Wine does not see the two monitors"
        return
    fi
    pass "Wine sees two monitors, $primary (primary) and $second"

    paint_backdrop
    xdotool mousemove 512 384
    start "$work/$label-two-monitors-s.txt" "$scr" /s
    local saver=$started name=$label-two-monitors-s
    wait_for_picture "$name" "$primary" $((1024 * 768)) 6
    # A second later, on a picture with lines: between two figures the
    # screen is black for a moment, and a single shot may fall there.
    sleep 1
    wait_for_picture "$name" "$primary" $((1024 * 768)) 6
    local image=$shots/$name.png
    local uncovered_primary uncovered_second lit_second
    uncovered_primary=$(pixels "$image" "$primary" "$backdrop")
    uncovered_second=$(pixels "$image" "$second" "$backdrop")
    check "/s leaves no pixel of either monitor uncovered ($image)" \
        "backdrop on $uncovered_primary pixels of the primary, $uncovered_second of the second" \
        test "$uncovered_primary" -eq 0 -a "$uncovered_second" -eq 0
    if saver_picture "$image" "$primary" $((1024 * 768)) 20; then
        pass "/s draws lines in the saver's colours on the primary monitor ($picture)"
    else
        fail "/s draws lines in the saver's colours on the primary monitor" "$picture; $image"
    fi
    lit_second=$(pixels "$image" "$second" not-black)
    check "/s shows only black on the second monitor" "$lit_second pixels not black; $image" \
        test "$lit_second" -eq 0
    xdotool key space
    ends_within "$saver" 3
    stop_all

    # The pointer rests over the second monitor, where the framework's
    # black window appears under it: that is no user, and neither is
    # jitter; a key press is, wherever the pointer is.
    xdotool mousemove 1424 300
    start "$work/$label-two-monitors-key.txt" "$scr" /s
    saver=$started
    wait_for_picture "$label-two-monitors-before-key" "$primary" $((1024 * 768)) 6
    xdotool mousemove 1426 302 sleep 0.3 mousemove 1423 299 sleep 0.3
    sleep 0.5
    check "/s stays on a pointer move of two pixels over the second monitor" "the saver ended" running "$saver"
    local t0
    t0=$(now_ms)
    xdotool key space
    if ends_within "$saver" 3; then
        check "/s ends on a key press with the pointer over the second monitor, in $(($(now_ms) - t0)) ms" \
            "status $status" test "$status" -eq 0
    else
        fail "/s ends on a key press with the pointer over the second monitor" "still running after 3 s"
    fi
    stop_all

    xdotool mousemove 512 384
    start "$work/$label-two-monitors-move.txt" "$scr" /s
    saver=$started
    wait_for_picture "$label-two-monitors-before-move" "$primary" $((1024 * 768)) 6
    xdotool mousemove 1424 300 sleep 0.5 mousemove 1464 330 sleep 0.5
    if ends_within "$saver" 3; then
        check "/s ends on a pointer move over the second monitor" \
            "status $status" test "$status" -eq 0
    else
        fail "/s ends on a pointer move over the second monitor" "still running 3 s after the move"
    fi
    stop_all
}

# The display changing under a running saver. Under Wine 8 a change of the
# X server's monitors reaches no window (docs/desktops.md), so a monitor
# plugged in or unplugged cannot be tried here; a Windows program setting
# the display mode makes Windows send WM_DISPLAYCHANGE, as it does when a
# monitor comes or goes. The saver reads the monitors again on it (Wine's
# relay log shows its EnumDisplayMonitors calls): its own monitor as it was
# keeps it running, its own monitor changing size ends it.
check_display_change() {
    local scr=$1 helper=$2
    if [ -z "${MODES_DISPLAY:-}" ] || [ -z "${MODES_WINEPREFIX:-}" ]; then
        skip "/s answers WM_DISPLAYCHANGE" "no MODES_DISPLAY and MODES_WINEPREFIX"
        return
    fi
    local -x DISPLAY=$MODES_DISPLAY WINEPREFIX=$MODES_WINEPREFIX
    local log="$work/$label-display-change.txt" result
    wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d 'user32.EnumDisplayMonitors' /f >/dev/null 2>&1
    enumerations() { grep -c ':Call user32\.EnumDisplayMonitors(' "$log"; }
    enumerated() { (($(enumerations) >= $1)); }

    paint_backdrop
    xdotool mousemove 512 384
    WINEDEBUG=-all,+relay start "$log" "$scr" /s
    local saver=$started
    if ! wait_for_picture "$label-mode-before" "" $((1024 * 768)) 6; then
        fail "/s shows its picture on the display-mode display" "$picture; $shots/$label-mode-before.png"
        stop_all
        return
    fi
    result=$(wine "$helper" 1024 768 | tr -d '\r')
    wait_for 3000 enumerated 2
    sleep 0.5
    wait_for_picture "$label-mode-same" "" $((1024 * 768)) 3
    if enumerated 2 && running "$saver" && saver_picture "$shots/$label-mode-same.png" "" $((1024 * 768)) 20; then
        pass "/s reads the monitors again on WM_DISPLAYCHANGE ($(enumerations) calls of EnumDisplayMonitors) and goes on when its own is as it was ($picture; $shots/$label-mode-same.png)"
    else
        fail "/s reads the monitors again on WM_DISPLAYCHANGE and goes on when its own is as it was" \
            "display_mode: $result; $(enumerations) calls of EnumDisplayMonitors; saver $(running "$saver" && echo running || echo ended); $picture; $shots/$label-mode-same.png"
    fi

    local t0
    t0=$(now_ms)
    result=$(wine "$helper" 800 600 | tr -d '\r')
    if ends_within "$saver" 3; then
        check "/s reads the monitors again and ends when its own changes size (to 800 x 600), in $(($(now_ms) - t0)) ms" \
            "status $status; $(enumerations) calls of EnumDisplayMonitors; display_mode: $result" \
            test "$status" -eq 0 -a "$(enumerations)" -ge 3
    else
        fail "/s ends when its own monitor changes size (to 800 x 600)" "still running after 3 s; display_mode: $result"
    fi
    shot "$label-mode-after" >/dev/null
    check "the 800 x 600 screen is given back ($shots/$label-mode-after.png)" "$shots/$label-mode-after.png" \
        test "$(pixels "$shots/$label-mode-after.png" "" "$backdrop")" -eq $((800 * 600))
    stop_all

    # The next build starts on 1024 x 768 again.
    result=$(wine "$helper" 1024 768 | tr -d '\r')
    if ! xrandr --current | grep -q '^screen connected 1024x768+0+0'; then
        fail "the display-mode display is back at 1024 x 768" "display_mode: $result; $(xrandr --current | head -n 2)"
    fi
}

# drawing_in_window <relay-log> <window> <width> <height>: from Wine's relay
# log, "N lines, first 3 inside" (or "outside") for the lines drawn on the
# device contexts that GetDC gave for that window (a decimal handle). The
# first three lines of a figure are segments or flashes of its first
# segment, between two of its corners, all inside the drawing area.
drawing_in_window() {
    tr -d '\r' <"$1" | awk -v window="$2" -v width="$3" -v height="$4" '
        function value(hex,    i, n) {
            hex = tolower(hex)
            for (i = 1; i <= length(hex); i++) n = n * 16 + index("0123456789abcdef", substr(hex, i, 1)) - 1
            return n
        }
        function arguments(line,    inside) {
            inside = substr(line, index(line, "(") + 1)
            return split(substr(inside, 1, index(inside, ")") - 1), argument, ",")
        }
        function in_area(x, y) { return x >= 0 && x <= width && y >= 0 && y <= height }
        /:Call user32\.GetDC\(/ { arguments($0); asked = (value(argument[1]) == window); next }
        /:Ret  user32\.GetDC\(/ && asked { match($0, /retval=[0-9a-f]+/); dcs[value(substr($0, RSTART + 7, RLENGTH - 7))] = 1; next }
        /:Call gdi32\.MoveToEx\(/ { arguments($0); if (value(argument[1]) in dcs) { x = value(argument[2]); y = value(argument[3]) } ; next }
        /:Call gdi32\.LineTo\(/ {
            arguments($0)
            if (!(value(argument[1]) in dcs)) next
            if (++lines <= 3 && !(in_area(x, y) && in_area(value(argument[2]), value(argument[3])))) outside = 1
            x = value(argument[2]); y = value(argument[3])
        }
        END { printf "%d lines, first 3 %s\n", lines, outside ? "outside" : "inside" }'
}

# --- the suite ----------------------------------------------------------------

declare -A angles corners
for build in "$@"; do
    build=$(realpath "$build")
    scr="$build/kestrane.scr"
    tools="$build/tests/windows"
    case "$(file -b "$scr")" in
        PE32+*) label=win64 expect="PE32+ executable" objdump=x86_64-w64-mingw32-objdump ;;
        PE32*) label=win32 expect="PE32 executable" objdump=i686-w64-mingw32-objdump ;;
        *) label=$(basename "$build"); fail "kestrane.scr is a Windows program" "$scr"; continue ;;
    esac
    echo "== $label: $scr"
    check_binary "$scr" "$expect" "$objdump"
    check_line_probe "$tools/line_probe.exe"
    digest=$(wine "$tools/arithmetic_probe.exe" | tr -d '\r')
    angles[$label]=$(awk '/^angles/ {print $2}' <<<"$digest")
    corners[$label]=$(awk '/^corners/ {print $2}' <<<"$digest")
    check_full_screen "$scr"
    check_settings "$scr" "$tools/dialog_probe.exe"
    check_preview "$scr" "$tools/preview_parent.exe"
    check_two_monitors "$scr" "$tools/monitor_probe.exe"
    check_display_change "$scr" "$tools/display_mode.exe"
done

# The figures must not depend on the platform: the same corners from both
# Windows builds and the Linux build.
if [ -n "${corners[win32]:-}" ] || [ -n "${corners[win64]:-}" ]; then
    label=arithmetic
    native="$work/arithmetic_probe"
    if c++ -std=c++17 -O2 -ffp-contract=off -fno-fast-math -o "$native" "$here/arithmetic_probe.cpp"; then
        digest=$("$native")
        native_corners=$(awk '/^corners/ {print $2}' <<<"$digest")
        native_angles=$(awk '/^angles/ {print $2}' <<<"$digest")
        for arch in win32 win64; do
            [ -n "${corners[$arch]:-}" ] || continue
            check "$arch draws every figure's corners where Linux does" \
                "${corners[$arch]} against ${native_corners}" test "${corners[$arch]}" = "$native_corners"
            [ "${angles[$arch]}" = "$native_angles" ] ||
                echo "       $arch: cosines and sines differ from the Linux C library's in the last bit here and there"
        done
        if [ -n "${angles[win32]:-}" ] && [ -n "${angles[win64]:-}" ]; then
            check "win32 computes every angle, cosine and sine bit for bit as win64 (plain double arithmetic)" \
                "${angles[win32]} against ${angles[win64]}" test "${angles[win32]}" = "${angles[win64]}"
        fi
    else
        fail "the arithmetic probe builds for this machine"
    fi
fi

stop_all
echo "windows: screenshots in $shots"
summary
