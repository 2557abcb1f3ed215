"""The real program, as a cashier meets it: the start-up window, the login against the reference
online service, the first download, every button and menu item of the desk, sales saved and
printed (one delivered to a typed address), a web draft from the service's page held and sold,
and a mandatory update of the program itself. Run by ctest under Xvfb and a private D-Bus session
(see tests/CMakeLists.txt)."""
import hashlib
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import zipfile

import pyatspi

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(__file__))
from atspi_drive import click, close_window, enabled, find, key, press, showing, steady_click, type_into, wait, windows  # noqa: E402

EXE, REFSERVICE, TEMPLATE_DB, REPORTS = sys.argv[1:5]
CAPTCHA = '24680'


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def scalar(db, sql):
    with sqlite3.connect(f'file:{db}?mode=ro', uri=True, timeout=10) as c:
        return c.execute(sql).fetchone()[0]


def listening(port):
    with socket.socket() as s:
        return s.connect_ex(('127.0.0.1', port)) == 0


def digest(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def running(exe, exclude=()):
    """A process running the program file `exe` (none of the ids `exclude`), or None."""
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            if int(pid) not in exclude and os.readlink(f'/proc/{pid}/exe') == exe:
                return int(pid)
        except OSError:
            continue
    return None


def end_pid(pid):
    try:
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            os.kill(pid, 0)
            time.sleep(0.1)
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def on_bus():
    """The program's application on the bridge, or None."""
    d = pyatspi.Registry.getDesktop(0)
    for i in range(d.childCount):
        a = d.getChildAtIndex(i)
        try:
            if a is not None and a.name == os.path.basename(EXE): return a
        except Exception:
            continue
    return None


def program_window(title):
    """The program on the bridge showing the start-up window `title`: (its application, the window)."""
    def look():
        d = pyatspi.Registry.getDesktop(0)
        for i in range(d.childCount):
            a = d.getChildAtIndex(i)
            try:
                if a is None or a.name != os.path.basename(EXE): continue
                w = window(a, title)
                if w: return a, w
            except Exception:
                continue
        return None
    return wait(look, 90, f'«{title}» on the bridge')


def row(db, sql):
    with sqlite3.connect(f'file:{db}?mode=ro', uri=True, timeout=10) as c:
        return c.execute(sql).fetchone()


def text(acc):
    try:
        return acc.queryText().getText(0, -1)
    except Exception:
        return None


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


def start_x():
    """An X server of the test's own: Xvfb names its free display itself (-displayfd), so runs
    side by side never pick the same one."""
    r, w = os.pipe()
    x = subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', '1366x768x24', '-nolisten', 'tcp'],
                         pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r, 'rb') as f:
        display = f.readline().strip().decode()
    assert display, 'Xvfb did not start'
    os.environ['DISPLAY'] = ':' + display
    return x


def main():
    root = tempfile.mkdtemp(prefix='shop-a11y-')
    xserver = start_x()
    procs = []
    orphans = []  # the updated program: started by the old one, not a child of this script
    try:
        bin_dir = os.path.join(root, 'bin')
        for d in ('bin', 'work', 'run', 'data', 'pdf'):
            os.makedirs(os.path.join(root, d))
        os.chmod(os.path.join(root, 'run'), 0o700)  # a runtime folder is the user's alone
        shutil.copy(EXE, bin_dir)
        shutil.copy(os.path.join(os.path.dirname(EXE), 'libtolka_webshell.so'), bin_dir)  # the online mode's module
        shutil.copytree(REPORTS, os.path.join(bin_dir, 'Reports'))
        db = os.path.join(bin_dir, 'Tolka.db')
        shutil.copy(TEMPLATE_DB, db)
        os.chmod(db, 0o600)
        with sqlite3.connect(db) as c:  # no waiter server on the shop's network during the test
            c.execute('update Settings set webServerPort = 0')

        port = free_port()

        def start_service(*options):
            out = open(os.path.join(root, f'service-{len(procs)}.out'), 'wb')
            service = subprocess.Popen([REFSERVICE, '--port', str(port), '--db', os.path.join(root, 'ref.db'),
                                        '--fixed-captcha', CAPTCHA, *options], stdout=out, stderr=subprocess.STDOUT)
            out.close()
            procs.insert(0, service)
            wait(lambda: listening(port) or service.poll() is not None, 30, 'the reference service to listen')
            assert service.poll() is None, 'the reference service did not start'
        start_service()
        env = dict(os.environ, QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
                   XDG_RUNTIME_DIR=os.path.join(root, 'run'), XDG_DATA_HOME=os.path.join(root, 'data'),
                   TOLKA_PRINT_TO_PDF_DIR=os.path.join(root, 'pdf'), QTWEBENGINE_DISABLE_SANDBOX='1',
                   TOLKA_SERVICE_BASE_URL=f'http://127.0.0.1:{port}',
                   QTWEBENGINE_CHROMIUM_FLAGS='--force-renderer-accessibility')
        for k in ('TOLKA_AUTO_ACCEPT_DIALOGS_MS', 'TOLKA_AUTO_UPDATE'):
            env.pop(k, None)
        exe = os.path.join(bin_dir, os.path.basename(EXE))

        def start_program():
            out = open(os.path.join(root, f'program-{len(procs)}.out'), 'wb')
            program = subprocess.Popen([exe], cwd=os.path.join(root, 'work'), env=env, stdout=out, stderr=subprocess.STDOUT)
            out.close()
            procs.append(program)
            return program
        program = start_program()
        wait(lambda: on_bus() or program.poll() is not None, 120, 'the program on the accessibility bus')
        assert program.poll() is None, f'the program ended at its start ({program.returncode})'
        p = on_bus()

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
        # The desk opens at once; the first download fills the store beside it.
        wait(lambda: scalar(db, 'select count(*) from Stuff') > 0, 120, "the first download's goods")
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
        settle_in_cash(p)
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
        resume_held(desk)
        wait(lambda: scalar(db, 'select count(*) from StuffListTemp') == 1, 20, 'the held invoice resumed')
        settle_in_cash(p)
        wait(lambda: scalar(db, 'select count(*) from Factor') == 2, 30, 'the resumed invoice saved')
        assert scalar(db, 'select count(*) from Factor_Draft') == 0, 'the sold invoice still waits as held'
        # The day's factors reach the online service by themselves (the store marks each sent).
        wait(lambda: scalar(db, "select count(*) from Factor where updStatus = 4 and ifnull(srvFactorId, 0) <> 0") == 2,
             90, 'both factors uploaded')

        # A sale delivered elsewhere: a known customer (an 11-digit mobile and an address on file)
        # found by the mobile in the customer's search; another address typed in the desk's box is
        # the factor's, the stored one stays the customer's.
        cust_id, cust_name, cust_mobile, cust_addr = row(
            db, "select ID, DTD_Name, mobile, addr from Customers where length(mobile) = 11 and addr <> '' order by ID limit 1")
        search = opens(p, 'جستجوی مشتری', lambda: press(searches[0]), close=())
        type_into(find(search, 'text'), cust_mobile)  # the dialog's one box: name or mobile
        wait(lambda: find(search, 'table cell', cust_name), 20, 'the customer found by the mobile')
        press(find(search, 'push button', '(Enter) انتخاب'))
        wait(lambda: not window(p, 'جستجوی مشتری'), 20, 'the customer search to close')
        # The desk's boxes carry no names of their own: the mobile and address boxes are the ones
        # that now show the customer's.
        wait(lambda: find(desk, 'text', pred=lambda a: text(a) == cust_mobile), 20, "the customer's mobile on the desk")
        address_box = wait(lambda: find(desk, 'text', pred=lambda a: text(a) == cust_addr), 20,
                           "the customer's address on the desk")
        delivery = 'خیابان تحویل، کوچه ' + str(cust_id + 40) + '، پلاک ۷'
        type_into(address_box, delivery)
        wait(lambda: text(address_box) == delivery, 10, 'the typed address')
        click(goods)
        wait(lambda: scalar(db, 'select count(*) from StuffListTemp') == 1, 20, 'the line of the delivered sale')
        settle_in_cash(p)
        wait(lambda: scalar(db, 'select count(*) from Factor') == 3, 30, 'the delivered sale saved')
        saved = row(db, 'select FC_Addr, FC_Mobile, FC_AccCode from Factor order by ID desc limit 1')
        assert saved == (delivery, cust_mobile, scalar(db, f'select DTD_FullCode from Customers where ID = {cust_id}')), \
            f'the factor holds {saved}, not the typed address for {cust_name}'
        assert scalar(db, f'select addr from Customers where ID = {cust_id}') == cust_addr, "the customer's address changed"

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
        designer = opens(p, 'طراحی*', menu_item(5, 'Left'), close=())
        close_window(designer.name)
        wait(lambda: not window(p, 'طراحی*'), 20, 'the designer to close')

        # A draft from the online service's web page, as a shop gets one: the desk is left for the
        # start-up window, the online mode opens the service's page, goods are picked there and the
        # draft handed to the terminal; the page's offline button and the offline window's switch
        # bring the desk with the draft as its invoice.
        leave_desk(p)
        shell = opens(p, 'نسخه آنلاین تولکا', lambda: press(wait(lambda: find(p, 'push button', 'نسخه آنلاین'), 20,
                                                                 'the online button')), close=())
        # The shell loads its start page once more a moment after the first (the session cookie
        # surely in place), which drops what was picked: goods are picked again on the new page.
        picks, last = None, None
        for _ in range(4):
            try:
                wait(lambda: find(shell, 'push button', 'ارسال پیش فاکتور به پایانه'), 90, "the service's page")
                picks = [b for b in _all(shell, 'push button', None) if ' — ' in b.name][:2]
                assert len(picks) == 2, "the service's page offers no goods"
                names = [b.name.split(' — ')[0] for b in picks]
                # Taps on the page, as the cashier's finger gives them (the bridge's press action
                # on web content does not reach the page's script).
                for b in picks:
                    click(b)
                total = str(sum(int(b.name.split(' — ')[1]) for b in picks))
                wait(lambda: find(shell, 'label', total), 10, "the page's total")
                click(find(shell, 'push button', 'ارسال پیش فاکتور به پایانه'))
                wait(lambda: scalar(db, 'select count(*) from invoice_drafts_items where invoiceId = 0') == 2, 15,
                     'the draft handed to the terminal')
                break
            except (AssertionError, NotImplementedError, AttributeError) as e:
                print('the page changed under the taps:', repr(e))
                # A page loaded again between the picks and the send sends an empty draft, which
                # the terminal refuses with its error box: answered, and the picks made again.
                refused = window(p, 'خطا')
                if refused:
                    print('  the terminal said:', [a.name for a in _all(refused, 'label', None)][:2])
                    press(find(refused, 'push button'))
                    wait(lambda: not window(p, 'خطا'), 20, 'the error box to close')
                try:
                    print('  goods:', [(b.name, tuple(b.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)))
                                       for b in _all(shell, 'push button', None) if ' — ' in b.name][:2],
                          'labels:', [a.name for a in _all(shell, 'label', None)][-12:])
                except Exception as e2:
                    print('  (page not readable:', repr(e2), ')')
                print('  windows:', [(w.getRoleName(), w.name, [a.name for a in _all(w, 'label', None)][:4])
                                     for w in windows(p) if w.name != 'نسخه آنلاین تولکا'], x_windows())
                picks, last = None, e
        assert picks, f'no draft reached the terminal: {last}'
        # A tap while the page loads again is lost: tapped again until the offline window shows.
        # A tap the page took (it shows what it sent) is never repeated: on a busy machine the
        # window is only slow, and a second tap on a page that has moved may meet another button.
        offline = None
        for _ in range(6):
            try:
                wait(lambda: find(shell, 'push button', 'رفتن به حالت آفلاین'), 30, "the page's offline button")
                steady_click(lambda: find(shell, 'push button', 'رفتن به حالت آفلاین'))
                offline = wait(lambda: window(p, 'Tolka POS - Offline') or find(shell, 'label', '{"action":"offline"}'), 5,
                               'the offline window')
                if offline.name != 'Tolka POS - Offline':
                    offline = wait(lambda: window(p, 'Tolka POS - Offline'), 90, 'the offline window after the tap')
                break
            except (AssertionError, NotImplementedError, AttributeError) as e:
                print('the offline tap was lost:', e)
        assert offline, 'the offline window never showed'
        assert scalar(db, 'select count(*) from invoice_drafts_items where invoiceId = 0') == 2, 'the draft was lost'
        press(find(offline, 'push button', 'GOTO Offline Vesk'))
        desk = wait(lambda: window(p, 'فاکتور تولکا'), 60, 'the desk after the online mode')
        # The invoice's lines grid (the goods pages' cells sit in a layered pane).
        in_lines = lambda n: find(desk, 'table cell', n, pred=lambda c: c.parent.parent.getRoleName() != 'layered pane')
        wait(lambda: all(in_lines(n) for n in names), 30, "the draft's goods on the desk")
        assert scalar(db, 'select count(*) from StuffListTemp') == 2, "the desk's invoice is not the draft"
        # Held with F11: the held store keeps it and the draft's slot is emptied, never offered again.
        factors = scalar(db, 'select count(*) from Factor')
        question = opens(p, 'ذخیره موقت', lambda: key('F11'), close=())
        press(find(question, 'push button', 'بله'))
        wait(lambda: scalar(db, 'select count(*) from Factor_Draft') == 1 and
             scalar(db, 'select count(*) from StuffListTemp') == 0, 20, 'the draft held')
        assert scalar(db, 'select count(*) from invoice_drafts_items where invoiceId = 0') == 0, 'the draft still waits in its slot'
        assert scalar(db, 'select count(*) from Factor_Draft d join StuffList_Draft l on l.FactorID = d.ID') == 2, \
            'the held invoice lost lines'
        resume_held(desk)
        wait(lambda: scalar(db, 'select count(*) from StuffListTemp') == 2, 20, 'the held draft resumed')
        settle_in_cash(p)
        wait(lambda: scalar(db, 'select count(*) from Factor') == factors + 1, 30, 'the draft sold')
        assert scalar(db, "select count(*) from Factor where FC_Des = 'پیش فاکتور وب'") == 1, 'not one factor for the draft'
        assert scalar(db, 'select count(*) from Factor_Draft') == 0, 'the sold draft still waits as held'
        assert scalar(db, 'select count(*) from invoice_drafts_items') == 0, 'the draft came back'

        # A mandatory update of the program itself, after the day's work: the program ended, the
        # service now offers the build's own signed archive (the next update number) as mandatory,
        # the program started again in the same folder. Its start-up window offers only the download;
        # the download replaces the program file, ends this process and starts the new one.
        archive = os.path.join(os.path.dirname(REFSERVICE), '..', 'share', 'update', 'TolkaVesk.zip')
        # The real build, not a stand-in: the archive carries the stripped program of the next
        # number (some MB), which must become the program file byte for byte.
        with zipfile.ZipFile(archive) as z:
            shipped = z.read('TolkaVesk')
        assert shipped[:4] == b'\x7fELF' and len(shipped) > 2 * 1024 * 1024, f'{archive} holds no real program'
        print(f'update archive {os.path.getsize(archive)} bytes, its program {len(shipped)} bytes')
        upd_no = scalar(db, 'select updNo from Settings')
        leave_desk(p)
        close_window(window(p, 'پایانه فروش حسابداری تولکا*').name)
        assert program.wait(60) == 0, 'the program did not end cleanly'
        service = procs.pop(0)
        service.terminate()
        service.wait(10)
        start_service('--offer-update', '--mandatory-update')
        before = digest(exe)
        program = start_program()
        p, splash = program_window(f'پایانه فروش حسابداری تولکا نسخه {upd_no}')
        wait(lambda: find(splash, 'label', pred=lambda l: 'ورود به برنامه امکان پذیر نمی باشد' in l.name), 60,
             'the mandatory update announced')
        download = find(splash, 'push button', 'دانلود نسخه جدید')
        assert download and enabled(download), 'the download is not offered'
        for mode in ('نسخه آنلاین', 'آفلاین -  آنلاین', 'تنظیمات'):
            b = find(splash, 'push button', mode)
            assert b and not enabled(b), f'«{mode}» is open before the mandatory update'
        # A tap: the bridge's press would wait on a program that ends.
        click(download)
        assert program.wait(180) == 0, 'the old program did not end after the update'
        new_pid = wait(lambda: running(exe, exclude=(program.pid,)), 60, 'the new program to start')
        orphans.append(new_pid)
        assert digest(exe) != before and digest(exe) == hashlib.sha256(shipped).hexdigest(), \
            "the program file is not the archive's program"
        p, splash = program_window(f'پایانه فروش حسابداری تولکا نسخه {upd_no + 1}')
        wait(lambda: scalar(db, 'select updNo from Settings') == upd_no + 1, 60, 'the store to take the new number')
        wait(lambda: find(splash, 'label', 'نسخه برنامه شما بروز می باشد'), 60, 'the new version checked')
        assert enabled(find(splash, 'push button', 'آفلاین -  آنلاین')), 'the updated program opens no mode'
        print('whole program: every checked button and menu item opened its window; the sales were saved and printed; '
              'the web draft was held and sold once; the mandatory update replaced the program')
    except BaseException:
        log = os.path.join(root, 'work', 'log.txt')
        if os.path.exists(log):
            print('program log:', open(log, encoding='utf-8', errors='replace').read()[-3000:])
        for name in sorted(os.listdir(root)):
            if name.endswith('.out'):
                print(f'{name}:', open(os.path.join(root, name), encoding='utf-8', errors='replace').read()[-2000:])
        print('windows shown:', [(x.getRoleName(), x.name) for x in windows(p)] if 'p' in locals() else '-')
        for w in (windows(p) if 'p' in locals() else []):
            print(f'  in «{w.name}»:', [(a.getRoleName(), a.name, text(a)) for r in ('text', 'push button', 'label')
                                         for a in _all(w, r, None)][:60])
        raise
    finally:
        # A program the update started is no child of this script; one left by a failure ends too.
        leftover = running(exe, exclude=[x.pid for x in procs]) if 'exe' in locals() else None
        for pid in orphans + ([leftover] if leftover and leftover not in orphans else []):
            end_pid(pid)
        for proc in reversed(procs):
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        xserver.terminate()
        xserver.wait(10)
        shutil.rmtree(root, ignore_errors=True)


def x_windows():
    """The X server's shown windows, top to bottom as far as xdotool tells: what a tap may meet."""
    out = []
    ids = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '.'], capture_output=True, text=True).stdout.split()
    for wid in ids:
        name = subprocess.run(['xdotool', 'getwindowname', wid], capture_output=True, text=True).stdout.strip()
        geo = subprocess.run(['xdotool', 'getwindowgeometry', wid], capture_output=True, text=True).stdout.split('\n')[1:3]
        out.append((name, ' '.join(g.strip() for g in geo)))
    return out


def settle_in_cash(p):
    """F12 on the desk, all of it in cash, saved with the settlement's button (F12 pressed in the
    settlement does not reach it under Xvfb without a window manager)."""
    settle = opens(p, 'تسویه فاکتور', lambda: key('F12'), close=())
    press(find(settle, 'push button', 'همه نقدی'))
    press(find(settle, 'push button', '(F12) ذخیره'))


def resume_held(desk):
    """The first invoice of the hold button's list taken up again."""
    hold = find(desk, 'push button', '(F11) ذخیره موقت')
    # A tap on the button's arrow (its left end, the desk being right to left) opens the held list;
    # the bridge's own "ShowMenu" would wait for the menu to close.
    e = hold.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(['xdotool', 'mousemove', str(e.x + 6), str(e.y + e.height // 2), 'click', '1'], check=True)
    time.sleep(0.4)
    key('Down', 'Return')


def leave_desk(p):
    """The desk's close box and yes to its question: back to the start-up window."""
    desk = wait(lambda: next((w for w in windows(p) if w.name.startswith('فاکتور')), None), 20, 'the desk')
    close_window(desk.name)
    question = wait(lambda: window(p, 'خروج'), 20, 'the question on leaving the desk')
    press(find(question, 'push button', 'بله'))
    wait(lambda: not any(w.name.startswith('فاکتور') for w in windows(p)), 20, 'the desk to close')
    wait(lambda: window(p, 'پایانه فروش حسابداری تولکا*'), 20, 'the start-up window')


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
