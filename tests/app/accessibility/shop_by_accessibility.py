"""The real program, as a cashier meets it: the start-up window, the login against the reference
online service, the first download, every button and menu item of the desk, and a sale saved and
printed. Run by ctest under Xvfb and a private D-Bus session (see tests/CMakeLists.txt)."""
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.dirname(__file__))
from atspi_drive import app, click, find, key, press, showing, type_into, wait, windows  # noqa: E402

EXE, REFSERVICE, TEMPLATE_DB, REPORTS = sys.argv[1:5]
CAPTCHA = '24680'


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def scalar(db, sql):
    with sqlite3.connect(f'file:{db}?mode=ro', uri=True, timeout=10) as c:
        return c.execute(sql).fetchone()[0]


def window(p, title):
    for w in windows(p):
        if w.name == title or (title.endswith('*') and w.name.startswith(title[:-1])):
            return w
    return None


def opens(p, title, act, close=('Escape',)):
    """`act` must bring up the window `title`; the keys `close` take it away again."""
    act()
    try:
        w = wait(lambda: window(p, title), 30, f'window «{title}»')
    except AssertionError:
        print('windows shown:', [(x.getRoleName(), x.name) for x in windows(p)])
        raise
    time.sleep(0.3)
    if close:
        key(*close)
        try:
            wait(lambda: not window(p, title), 20, f'«{title}» to close')
        except AssertionError:
            print('windows shown:', [(x.getRoleName(), x.name) for x in windows(p)])
            for x in windows(p):
                for a in _all(x, 'label', None):
                    print('  label:', a.name)
            raise
    return w


def main():
    root = tempfile.mkdtemp(prefix='shop-a11y-')
    procs = []
    try:
        bin_dir = os.path.join(root, 'bin')
        for d in ('bin', 'work', 'run', 'data', 'pdf'):
            os.makedirs(os.path.join(root, d))
        shutil.copy(EXE, bin_dir)
        shutil.copy(os.path.join(os.path.dirname(EXE), 'libtolka_webshell.so'), bin_dir)  # the online mode's module
        shutil.copytree(REPORTS, os.path.join(bin_dir, 'Reports'))
        db = os.path.join(bin_dir, 'Tolka.db')
        shutil.copy(TEMPLATE_DB, db)
        os.chmod(db, 0o600)
        with sqlite3.connect(db) as c:  # no waiter server on the shop's network during the test
            c.execute('update Settings set webServerPort = 0')

        port = free_port()
        procs.append(subprocess.Popen([REFSERVICE, '--port', str(port), '--db', os.path.join(root, 'ref.db'),
                                       '--fixed-captcha', CAPTCHA], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT))
        env = dict(os.environ, QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
                   XDG_RUNTIME_DIR=os.path.join(root, 'run'), XDG_DATA_HOME=os.path.join(root, 'data'),
                   TOLKA_PRINT_TO_PDF_DIR=os.path.join(root, 'pdf'), QTWEBENGINE_DISABLE_SANDBOX='1',
                   TOLKA_SERVICE_BASE_URL=f'http://127.0.0.1:{port}')
        for k in ('TOLKA_AUTO_ACCEPT_DIALOGS_MS', 'TOLKA_AUTO_UPDATE'):
            env.pop(k, None)
        time.sleep(0.5)
        procs.append(subprocess.Popen([os.path.join(bin_dir, os.path.basename(EXE))], cwd=os.path.join(root, 'work'),
                                      env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT))
        p = app(os.path.basename(EXE), 60)

        # The start-up window checks the version with the service.
        wait(lambda: find(p, 'label', 'نسخه برنامه شما بروز می باشد'), 60, 'the version checked')
        # First start: the desk asks for the account; a wrong captcha is refused, the right one logs in.
        login = opens(p, 'ورود به حساب کاربری', lambda: press(find(p, 'push button', 'آفلاین -  آنلاین')), close=())
        type_into(find(login, 'text', 'تولکا آیدی'), '1001')
        type_into(find(login, 'text', 'حساب کاربری'), 'demo')
        type_into(find(login, 'password text', 'کلمه عبور'), 'demo1234')
        # The code belongs to the captcha fetched for this login; on a busy machine the picture may
        # not have come yet, and the service refuses the code: dismiss the box and type it again.
        desk = None
        for _ in range(4):
            time.sleep(1.0)
            type_into(find(login, 'text', 'کد داخل تصویر'), CAPTCHA)
            press(find(login, 'push button', '(Enter) ورود'))
            known = ('ورود به حساب کاربری', 'پایانه فروش حسابداری تولکا نسخه 1')
            got = wait(lambda: window(p, 'فاکتور تولکا') or
                       next((w for w in windows(p) if w.name not in known and w.getRoleName() == 'dialog'), None),
                       120, 'the desk after the login and first download')
            if got.name == 'فاکتور تولکا':
                desk = got
                break
            print('login refused once:', got.name)
            key('Return')
        assert desk, 'the login never succeeded'
        assert scalar(db, 'select count(*) from Stuff') > 0, 'the first download left no goods'
        assert scalar(db, "select count(*) from Settings where ifnull(pSid,'') <> ''") == 1, 'no session kept'
        tabs = wait(lambda: find(desk, 'page tab'), 30, 'the goods groups')
        goods = wait(lambda: find(desk, 'table cell', pred=lambda c: c.name != '' and c.parent.parent.getRoleName() == 'layered pane'),
                     30, 'a goods button on the first page')
        assert tabs.name and goods.name, 'the first goods page is empty'

        # Every button of the desk that opens a window opens it (the customer's search comes first).
        searches = [b for b in _all(desk, 'push button', 'جستجو')]
        assert len(searches) == 2, f'two search buttons expected, found {len(searches)}'
        # The customer is chosen in its search (the desk sells to no customer the cashier did not choose).
        opens(p, 'جستجوی مشتری', lambda: press(searches[0]), close=('Down', 'Return'))
        for title, act in [('جستجوی کالا', lambda: press(searches[1])),
                           ('ثبت مشتری جدید', lambda: press(find(desk, 'push button', 'جدید'))),
                           ('فاکتورهای اخیر', lambda: press(find(desk, 'push button', '(F7) فاکتورها'))),
                           ('گزارش روز', lambda: key('F9'))]:
            opens(p, title, act)

        # Every item of the operations menu, walked by keys (popup menus are not in the tree).
        def menu_item(downs, *more):
            def act():
                press(find(desk, 'push button', 'عملیات'))
                time.sleep(0.4)
                key(*(['Down'] * downs), *more, 'Return')
            return act
        # Before the first sale the print menu has nothing to reprint and is not shown.
        for title, downs in [('فاکتورهای اخیر', 1), ('تنظیم پایان ساعت کاری', 2), ('گزارش روز', 3),
                             ('تنظیمات چاپ', 5)]:
            opens(p, title, menu_item(downs))

        # A sale: a tap on a goods button, F12 to settle, all in cash, saved; it is stored and printed.
        click(goods)
        wait(lambda: scalar(db, 'select count(*) from StuffListTemp') == 1, 20, 'the line on the invoice')
        # By touch: the line's edit button opens the line dialog, whose + adds one.
        line = opens(p, 'ویرایش*', lambda: press(find(desk, 'push button', 'ویرایش')), close=())
        press(find(line, 'push button', '+'))
        press(find(line, 'push button', '(Enter) تایید'))
        wait(lambda: not window(p, 'ویرایش*'), 20, 'the line dialog to close')
        wait(lambda: scalar(db, 'select StuffCount from StuffListTemp') == 2, 20, 'the count raised by +')
        settle = opens(p, 'تسویه فاکتور', lambda: key('F12'), close=())
        press(find(settle, 'push button', 'همه نقدی'))
        press(find(settle, 'push button', '(F12) ذخیره'))
        wait(lambda: not window(p, 'تسویه فاکتور'), 20, 'the settlement to close')
        wait(lambda: scalar(db, 'select count(*) from Factor') == 1, 30, 'the factor saved')
        assert scalar(db, 'select count(*) from StuffList') == 1, 'the saved factor has no line'
        assert scalar(db, 'select FinalCount from StuffList') == 2, 'the saved line lost its count'
        wait(lambda: find(p, 'label', pred=lambda l: l.name.startswith('عملیات ثبت فاکتور با شماره فیش')), 20,
             'the toast of the saved factor')
        # A held invoice: a line held with F11 leaves the desk empty and waits in the held list; the
        # hold button's menu resumes it, and it is sold as any other. A new invoice asks for its customer.
        opens(p, 'جستجوی مشتری', lambda: press(searches[0]), close=('Down', 'Return'))
        click(goods)
        wait(lambda: scalar(db, 'select count(*) from StuffListTemp') == 1, 20, 'the line of the invoice to hold')
        question = opens(p, 'ذخیره موقت', lambda: key('F11'), close=())
        press(find(question, 'push button', 'بله'))
        wait(lambda: scalar(db, 'select count(*) from Factor_Draft') == 1 and
             scalar(db, 'select count(*) from StuffListTemp') == 0, 20, 'the invoice held')
        hold = find(desk, 'push button', '(F11) ذخیره موقت')
        # A tap on the button's arrow (its left end, the desk being right to left) opens the held list;
        # the bridge's own "ShowMenu" would wait for the menu to close.
        e = hold.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(['xdotool', 'mousemove', str(e.x + 6), str(e.y + e.height // 2), 'click', '1'], check=True)
        time.sleep(0.4)
        key('Down', 'Return')
        wait(lambda: scalar(db, 'select count(*) from StuffListTemp') == 1, 20, 'the held invoice resumed')
        settle = opens(p, 'تسویه فاکتور', lambda: key('F12'), close=())
        press(find(settle, 'push button', 'همه نقدی'))
        press(find(settle, 'push button', '(F12) ذخیره'))
        wait(lambda: scalar(db, 'select count(*) from Factor') == 2, 30, 'the resumed invoice saved')
        assert scalar(db, 'select count(*) from Factor_Draft') == 0, 'the sold invoice still waits as held'
        # The day's factors reach the online service by themselves (the store marks each sent).
        wait(lambda: scalar(db, "select count(*) from Factor where updStatus = 4 and ifnull(srvFactorId, 0) <> 0") == 2,
             90, 'both factors uploaded')

        # The factor reopened from the recent factors: the desk holds it for an edit, and its print
        # menu reprints it on its printer.
        recent = opens(p, 'فاکتورهای اخیر', lambda: press(find(desk, 'push button', '(F7) فاکتورها')), close=())
        wait(lambda: find(recent, 'table cell', pred=lambda c: c.name != ''), 20, 'the saved factor in the list')
        press(find(recent, 'push button', 'انتخاب'))
        wait(lambda: window(p, 'فاکتور فروش به شماره فیش*'), 20, 'the factor on the desk')
        assert find(desk, 'push button', '(F12) ویرایش'), 'the desk does not offer the edit'
        pdfs = os.path.join(root, 'pdf')
        printed = len(os.listdir(pdfs))
        menu_item(4, 'Left')()
        wait(lambda: len(os.listdir(pdfs)) > printed, 60, 'the reprint')
        # The designer opens the template chosen in its menu.
        opens(p, 'طراحی*', menu_item(5, 'Left'), close=())
        print('whole program: every checked button and menu item opened its window; the sale was saved and printed')
    except BaseException:
        log = os.path.join(root, 'work', 'log.txt')
        if os.path.exists(log):
            print('program log:', open(log, encoding='utf-8', errors='replace').read()[-3000:])
        print('windows shown:', [(x.getRoleName(), x.name) for x in windows(p)] if 'p' in locals() else '-')
        raise
    finally:
        for proc in reversed(procs):
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(root, ignore_errors=True)


def _all(root, role, name):
    from atspi_drive import walk
    for a, _ in walk(root):
        try:
            if a.getRoleName() == role and (name is None or a.name == name) and showing(a):
                yield a
        except Exception:
            continue


if __name__ == '__main__':
    main()
