#!/usr/bin/env python3
"""Real key events for the browser tests: XTest on the X server in DISPLAY.

Reads one request a line on standard input and answers each with one line:
  focus             the keyboard focus to the largest top-level window shown
                    (the browser's), with the pointer in it: its id
  keycode KEYSYM    the key that gives KEYSYM (a name: w, F9, Control_L) in
                    the layout set now: its X keycode, 0 if none does
  down CODE         the key at X keycode CODE goes down
  up CODE           ... and up
  tap CODE MS       down, and up again MS milliseconds later
  click X Y         the pointer to X, Y on the screen and its first button
                    pressed and let go there
  square            where the game's blue square is on the screen: the X Y
                    of its top left corner, "none" where it is not shown
  box R G B [X Y W H]
                    the smallest rectangle holding every pixel of that colour
                    in the rectangle at X, Y of W x H (the whole screen
                    without one): its X Y W H, "none" if there is none
  press-until CODE X Y MS
                    the key at CODE goes down, and up again once the screen's
                    pixel at X, Y has changed (looked at every half
                    millisecond, for at most MS): the milliseconds from the
                    key's going down to the change, "timeout" if none came
Each event is in the X server when its answer ("ok") comes.
"""
import ctypes
import sys
import time
from ctypes import POINTER, byref, c_char_p, c_int, c_long, c_uint, c_ulong, c_void_p

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", c_int), ("y", c_int), ("width", c_int), ("height", c_int),
                ("border_width", c_int), ("depth", c_int), ("visual", c_void_p), ("root", c_ulong),
                ("class_", c_int), ("bit_gravity", c_int), ("win_gravity", c_int),
                ("backing_store", c_int), ("backing_planes", c_ulong), ("backing_pixel", c_ulong),
                ("save_under", c_int), ("colormap", c_ulong), ("map_installed", c_int),
                ("map_state", c_int), ("all_event_masks", c_long), ("your_event_mask", c_long),
                ("do_not_propagate_mask", c_long), ("override_redirect", c_int),
                ("screen", c_void_p)]


x11.XOpenDisplay.restype = c_void_p
x11.XOpenDisplay.argtypes = [c_char_p]
x11.XCloseDisplay.argtypes = [c_void_p]
x11.XDefaultRootWindow.restype = c_ulong
x11.XDefaultRootWindow.argtypes = [c_void_p]
x11.XQueryTree.argtypes = [c_void_p, c_ulong, POINTER(c_ulong), POINTER(c_ulong),
                           POINTER(POINTER(c_ulong)), POINTER(c_uint)]
x11.XGetWindowAttributes.argtypes = [c_void_p, c_ulong, POINTER(WindowAttributes)]
x11.XFree.argtypes = [c_void_p]
x11.XSetInputFocus.argtypes = [c_void_p, c_ulong, c_int, c_ulong]
x11.XRaiseWindow.argtypes = [c_void_p, c_ulong]
x11.XWarpPointer.argtypes = [c_void_p, c_ulong, c_ulong, c_int, c_int, c_uint, c_uint, c_int, c_int]
x11.XSync.argtypes = [c_void_p, c_int]
x11.XStringToKeysym.restype = c_ulong
x11.XStringToKeysym.argtypes = [c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [c_void_p, c_ulong]


class Image(ctypes.Structure):
    # The start of Xlib's XImage, as far as the pixels
    _fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int),
                ("data", c_void_p), ("byte_order", c_int), ("bitmap_unit", c_int),
                ("bitmap_bit_order", c_int), ("bitmap_pad", c_int), ("depth", c_int),
                ("bytes_per_line", c_int), ("bits_per_pixel", c_int)]


x11.XGetImage.restype = POINTER(Image)
x11.XGetImage.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_ulong, c_int]
x11.XDisplayWidth.argtypes = [c_void_p, c_int]
x11.XDisplayHeight.argtypes = [c_void_p, c_int]
xtst.XTestFakeKeyEvent.argtypes = [c_void_p, c_uint, c_int, c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [c_void_p, c_int, c_int, c_int, c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [c_void_p, c_uint, c_int, c_ulong]

IS_VIEWABLE = 2
REVERT_TO_PARENT = 2
ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
# The game's blue, as a 24-bit X server keeps it: blue, green, red, unused
SQUARE_BLUE = bytes([241, 121, 0])


def open_display():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xkeys: cannot open the display")
    return display


display = open_display()


def focus():
    root = x11.XDefaultRootWindow(display)
    root_back, parent = c_ulong(), c_ulong()
    children, count = POINTER(c_ulong)(), c_uint()
    x11.XQueryTree(display, root, byref(root_back), byref(parent), byref(children), byref(count))
    best, best_area = 0, 0
    for i in range(count.value):
        attributes = WindowAttributes()
        if not x11.XGetWindowAttributes(display, children[i], byref(attributes)):
            continue
        area = attributes.width * attributes.height
        if attributes.map_state == IS_VIEWABLE and not attributes.override_redirect and area > best_area:
            best, best_area = children[i], area
    if children:
        x11.XFree(children)
    if not best:
        return "none"
    x11.XRaiseWindow(display, best)
    x11.XWarpPointer(display, 0, best, 0, 0, 0, 0, 10, 10)
    x11.XSetInputFocus(display, best, REVERT_TO_PARENT, 0)
    x11.XSync(display, 0)
    return str(best)


def keycode(name):
    # A connection of its own: the layout may have changed since this one's
    # keyboard mapping was read.
    fresh = open_display()
    code = x11.XKeysymToKeycode(fresh, x11.XStringToKeysym(name.encode()))
    x11.XCloseDisplay(fresh)
    return str(code)


def key(code, down):
    xtst.XTestFakeKeyEvent(display, code, 1 if down else 0, 0)
    x11.XSync(display, 0)


def click(x, y):
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XSync(display, 0)


def screen(x, y, width, height):
    """The screen's pixels in the rectangle: 4 bytes each, and the bytes a row."""
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), x, y, width, height,
                          ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit("xkeys: cannot read the screen")
    pixels = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
    stride = image.contents.bytes_per_line
    x11.XFree(image.contents.data)
    x11.XFree(image)
    return pixels, stride


def square():
    # The first pixel of the blue that is the top left corner of a whole square of it (other
    # things on the screen may be the same blue)
    width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    pixels, stride = screen(0, 0, width, height)

    def blue(x, y):
        return 0 <= x < width and 0 <= y < height and \
            pixels[y * stride + x * 4:y * stride + x * 4 + 3] == SQUARE_BLUE

    at = pixels.find(SQUARE_BLUE)
    while at >= 0:
        x, y = at % stride // 4, at // stride
        if at % 4 == 0 and not blue(x - 1, y) and not blue(x, y - 1) and \
                all(blue(x + i, y) and blue(x, y + i) and blue(x + 49, y + i) for i in range(50)):
            return f"{x} {y}"
        at = pixels.find(SQUARE_BLUE, at + 1)
    return "none"


def box(colour, x=0, y=0, width=None, height=None):
    if width is None:
        width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    pixels, stride = screen(x, y, width, height)
    xs, ys = [], []
    at = pixels.find(colour)
    while at >= 0:
        if at % 4 == 0:
            xs.append(at % stride // 4)
            ys.append(at // stride)
        at = pixels.find(colour, at + 1)
    if not xs:
        return "none"
    return f"{x + min(xs)} {y + min(ys)} {max(xs) - min(xs) + 1} {max(ys) - min(ys) + 1}"


def press_until(code, x, y, timeout_ms):
    before = screen(x, y, 1, 1)[0][:3]
    key(code, True)
    start = time.monotonic()
    answer = "timeout"
    while (time.monotonic() - start) * 1000 < timeout_ms:
        if screen(x, y, 1, 1)[0][:3] != before:
            answer = f"{(time.monotonic() - start) * 1000:.2f}"
            break
        time.sleep(0.0005)
    key(code, False)
    return answer


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "focus":
        answer = focus()
    elif words[0] == "keycode":
        answer = keycode(words[1])
    elif words[0] in ("down", "up"):
        key(int(words[1]), words[0] == "down")
        answer = "ok"
    elif words[0] == "tap":
        key(int(words[1]), True)
        time.sleep(float(words[2]) / 1000)
        key(int(words[1]), False)
        answer = "ok"
    elif words[0] == "click":
        click(int(words[1]), int(words[2]))
        answer = "ok"
    elif words[0] == "square":
        answer = square()
    elif words[0] == "box":
        answer = box(bytes(int(word) for word in reversed(words[1:4])), *(int(word) for word in words[4:8]))
    elif words[0] == "press-until":
        answer = press_until(*(int(word) for word in words[1:5]))
    else:
        answer = "unknown request"
    print(answer, flush=True)
