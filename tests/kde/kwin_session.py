#!/usr/bin/python3
# What the KDE tests ask a running KWin over its session bus:
#
#   kwin_session.py shot OUT.png screen NAME     one output, in its device pixels
#   kwin_session.py shot OUT.png area X Y W H    a rectangle of the layout (logical
#                                                units), in device pixels
#   kwin_session.py script FILE.js TAG LOG       run a KWin script, print what it
#                                                printed between its TAG lines
#
# Pictures come through org.kde.KWin.ScreenShot2, which writes the raw
# picture into a pipe it is handed and describes it in the call's results;
# they are written as RGB PNG files. Needs python3-dbus (Debian's
# /usr/bin/python3), KWin's session bus (DBUS_SESSION_BUS_ADDRESS; the bus
# takes only KWin's user), and KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 in
# KWin's environment (otherwise only programs KWin trusts may call it).
#
# A script's print() lines go to KWin's stderr as "js: ...": KWin runs the
# script on its own time, so this waits for the line "TAG end" in KWin's log
# file (LOG).
import os
import struct
import sys
import threading
import time
import zlib

import dbus


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 1)))
        out.write(chunk(b"IEND", b""))


def shot(bus, path, what, args):
    screenshot = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                                "org.kde.KWin.ScreenShot2")
    # Device pixels, not the logical picture scaled to 1; no pointer in it.
    options = dbus.Dictionary({"native-resolution": True, "include-cursor": False, "include-decoration": True},
                              signature="sv")
    read_end, write_end = os.pipe()
    data = bytearray()

    def drain():
        with os.fdopen(read_end, "rb") as pipe:
            while True:
                block = pipe.read(1 << 20)
                if not block:
                    return
                data.extend(block)

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    fd = dbus.types.UnixFd(write_end)
    os.close(write_end)
    try:
        if what == "screen":
            results = screenshot.CaptureScreen(args[0], options, fd, timeout=10)
        elif what == "area":
            x, y, w, h = (int(a) for a in args)
            results = screenshot.CaptureArea(x, y, dbus.UInt32(w), dbus.UInt32(h), options, fd, timeout=10)
        else:
            sys.exit("kwin_session.py: unknown capture " + what)
    finally:
        del fd
    reader.join(10)
    width, height, stride = int(results["width"]), int(results["height"]), int(results["stride"])
    image_format = int(results["format"])
    # QImage's 32-bit formats (RGB32, ARGB32, ARGB32_Premultiplied): one
    # native-endian 0xAARRGGBB word a pixel, B G R A in memory here.
    if image_format not in (4, 5, 6):
        sys.exit("kwin_session.py: unexpected QImage format %d" % image_format)
    if len(data) < stride * height:
        sys.exit("kwin_session.py: %d bytes for a %dx%d picture" % (len(data), width, height))
    rows = []
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3] = row[2::4]
        rgb[1::3] = row[1::4]
        rgb[2::3] = row[0::4]
        rows.append(bytes(rgb))
    write_png(path, width, height, rows)


def script(bus, path, tag, log):
    scripting = bus.get_object("org.kde.KWin", "/Scripting")
    name = "kestrane-" + tag
    number = scripting.loadScript(path, name, dbus_interface="org.kde.kwin.Scripting", signature="ss")
    if number < 0:
        sys.exit("kwin_session.py: KWin did not load " + path)
    try:
        bus.get_object("org.kde.KWin", "/%d" % number).run(dbus_interface="org.kde.kwin.Script")
        begin, end = "js: %s begin" % tag, "js: %s end" % tag
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            with open(log, errors="replace") as text:
                lines = text.read().splitlines()
            if end in lines:
                start = lines.index(begin) + 1
                for line in lines[start:lines.index(end)]:
                    if line.startswith("js: "):
                        print(line[4:])
                return
            time.sleep(0.02)
        sys.exit("kwin_session.py: the script printed no end line")
    finally:
        scripting.unloadScript(name, dbus_interface="org.kde.kwin.Scripting")


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "shot":
        shot(dbus.SessionBus(), sys.argv[2], sys.argv[3], sys.argv[4:])
    elif len(sys.argv) == 5 and sys.argv[1] == "script":
        script(dbus.SessionBus(), sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit("usage: kwin_session.py shot OUT.png screen NAME | shot OUT.png area X Y W H"
                 " | script FILE.js TAG LOG")


if __name__ == "__main__":
    main()
