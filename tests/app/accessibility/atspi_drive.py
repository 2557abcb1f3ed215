"""Drives the real program through Qt's accessibility bridge (AT-SPI): windows, buttons, labels
and boxes are found by their Persian names, as a screen reader finds them; keys go through the X
server (xdotool), popup menus are walked by keys."""
import pyatspi, time, subprocess

def walk(acc, depth=0, maxd=25):
    yield acc, depth
    if depth >= maxd: return
    try: n = acc.childCount
    except Exception: return
    for i in range(n):
        try: c = acc.getChildAtIndex(i)
        except Exception: continue
        if c is None: continue
        yield from walk(c, depth + 1, maxd)

def app(name='TolkaVesk', timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        d = pyatspi.Registry.getDesktop(0)
        for i in range(d.childCount):
            a = d.getChildAtIndex(i)
            if a is not None and a.name == name: return a
        time.sleep(0.2)
    raise AssertionError('program not on the accessibility bus')

def showing(acc):
    try: return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception: return False

def find(root, role=None, name=None, visible=True, pred=None):
    for a, _ in walk(root):
        try:
            if role and a.getRoleName() != role: continue
            if name is not None and a.name != name: continue
            if visible and not showing(a): continue
            if pred and not pred(a): continue
            return a
        except Exception: continue
    return None

def wait(fn, timeout=30, what='condition'):
    end = time.time() + timeout
    while time.time() < end:
        v = fn()
        if v: return v
        time.sleep(0.15)
    raise AssertionError('timed out waiting for ' + what)

def windows(root):
    out = []
    for i in range(root.childCount):
        w = root.getChildAtIndex(i)
        if w is not None and showing(w): out.append(w)
    return out

def press(acc):
    acc.queryAction().doAction(0)

def click(acc):
    """A tap in the middle of the element, through the X server."""
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(['xdotool', 'mousemove', str(e.x + e.width // 2), str(e.y + e.height // 2), 'click', '1'], check=True)


def steady_click(locate, timeout=20):
    """A tap on what `locate` finds once its place has stood still for a moment: a web page
    that is still laying itself out moves its buttons between the look and the tap."""
    end = time.time() + timeout
    last = None
    while time.time() < end:
        acc = locate()
        if acc is not None:
            e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            place = (e.x, e.y, e.width, e.height)
            if place == last:
                click(acc)
                return acc
            last = place
        time.sleep(0.4)
    raise AssertionError('timed out waiting for a steady place to tap')


def type_into(acc, text):
    acc.queryEditableText().setTextContents(text)

def key(*keys):
    subprocess.run(['xdotool', 'key', '--delay', '40'] + list(keys), check=True)

def dump(root, maxd=25):
    for a, d in walk(root, 0, maxd):
        try:
            if showing(a): print('  ' * d + f'[{a.getRoleName()}] {a.name!r}')
        except Exception: pass


def enabled(acc):
    try: return acc.getState().contains(pyatspi.STATE_ENABLED)
    except Exception: return False


def close_window(title):
    """The window's close box, as a window manager presses it: WM_DELETE_WINDOW to the top-level
    window of that title (Xvfb runs no window manager, and the bridge has no close action)."""
    import ctypes, ctypes.util
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
    ul, vp = ctypes.c_ulong, ctypes.c_void_p
    x.XOpenDisplay.restype = vp; x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ul; x.XDefaultRootWindow.argtypes = [vp]
    x.XInternAtom.restype = ul; x.XInternAtom.argtypes = [vp, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul), ctypes.POINTER(ctypes.POINTER(ul)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [vp, ul, ul, ctypes.c_long, ctypes.c_long, ctypes.c_int, ul, ctypes.POINTER(ul),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ul), ctypes.POINTER(ul),
                                     ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [vp]
    x.XSendEvent.argtypes = [vp, ul, ctypes.c_int, ctypes.c_long, vp]
    x.XFlush.argtypes = [vp]; x.XCloseDisplay.argtypes = [vp]

    class ClientMessage(ctypes.Structure):
        _fields_ = [('type', ctypes.c_int), ('serial', ul), ('send_event', ctypes.c_int), ('display', vp),
                    ('window', ul), ('message_type', ul), ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [('xclient', ClientMessage), ('pad', ctypes.c_long * 24)]

    d = x.XOpenDisplay(None)
    if not d: raise AssertionError('no X display')
    try:
        utf8, net_name = x.XInternAtom(d, b'UTF8_STRING', 0), x.XInternAtom(d, b'_NET_WM_NAME', 0)

        def name_of(w):
            t, f, n, after, data = ul(), ctypes.c_int(), ul(), ul(), ctypes.c_void_p()
            if x.XGetWindowProperty(d, w, net_name, 0, 1024, 0, utf8, ctypes.byref(t), ctypes.byref(f), ctypes.byref(n),
                                    ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
                return None
            try: return ctypes.string_at(data.value, n.value).decode('utf-8', 'replace')
            finally: x.XFree(data)

        r, parent, kids, count = ul(), ul(), ctypes.POINTER(ul)(), ctypes.c_uint()
        x.XQueryTree(d, x.XDefaultRootWindow(d), ctypes.byref(r), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(count))
        found = [kids[i] for i in range(count.value) if name_of(kids[i]) == title]
        if count.value: x.XFree(kids)
        if not found: raise AssertionError(f'no X window titled «{title}»')
        for w in found:
            e = Event()
            e.xclient.type = 33  # ClientMessage
            e.xclient.window = w
            e.xclient.message_type = x.XInternAtom(d, b'WM_PROTOCOLS', 0)
            e.xclient.format = 32
            e.xclient.data[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
            x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
        x.XFlush(d)
    finally:
        x.XCloseDisplay(d)
