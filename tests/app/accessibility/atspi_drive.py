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


def type_into(acc, text):
    acc.queryEditableText().setTextContents(text)

def key(*keys):
    subprocess.run(['xdotool', 'key', '--delay', '40'] + list(keys), check=True)

def dump(root, maxd=25):
    for a, d in walk(root, 0, maxd):
        try:
            if showing(a): print('  ' * d + f'[{a.getRoleName()}] {a.name!r}')
        except Exception: pass
