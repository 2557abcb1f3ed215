// The waiter app in a real headless chromium against the real waiter server on loopback.
// The tests run in order and share one server: later ones build on the orders earlier ones saved.
//   node --test tests/e2e/waiter.test.mjs
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { repoRoot, startBrowser, startServer } from './harness.mjs';

const SHOTS = process.env.TOLKA_SCREENSHOTS || path.join(repoRoot, 'build/waiter-screens');
mkdirSync(SHOTS, { recursive: true });

let server;
let browser;
let page;

before(async () => {
  server = await startServer();
  browser = await startBrowser();
  page = browser.page;
  page.setDefaultTimeout(10000);
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

// Polls a value until it equals the expected one, then asserts (so a failure shows both).
// Up to 20 s: a loaded machine (the whole suite beside it) may take seconds over one write.
async function eventually(read, expected, what) {
  let value;
  for (const end = Date.now() + 20000; ;) {
    value = await read();
    if (JSON.stringify(value) === JSON.stringify(expected) || Date.now() > end) break;
    await page.waitForTimeout(50);
  }
  assert.deepEqual(value, expected, what);
}
const text = (sel) => page.locator(sel).first().textContent().then((t) => (t ?? '').trim());
const visible = (sel) => page.locator(sel).first().isVisible();
const value = (sel) => page.locator(sel).inputValue();
const shot = (name) => page.screenshot({ path: path.join(SHOTS, name + '.png') });
const basketLabel = () => text('#btn-basket');
// Amounts and counts as the app shows them: Persian digits, the Persian thousands separator.
const fa = (t) => t.replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]).replace(/,/g, '\u066C');
const notes = () => page.locator('#notes .note div').allTextContents();
// A waiter taps a notification away rather than wait for it.
async function dismissNotes() {
  while (await page.locator('#notes .note').count()) await page.locator('#notes .note .note-close').first().click();
}

async function openGroup(id) {
  await page.click(`#groups .group[data-id="${id}"]`);
  await page.locator('#goods .item').first().waitFor();
}
async function add(goodsId, times = 1) {
  for (let i = 0; i < times; i++) await page.click(`#goods .item[data-id="${goodsId}"] .inc`);
}
async function openDialog() {
  if (!(await visible('#sheet'))) await page.click('#btn-basket');
  await page.click('#btn-sheet-save');
  await page.locator('#order-dlg').waitFor();
}
async function confirmYes() {
  await page.locator('#ask').waitFor();
  await page.click('#ask-yes');
}
// The notice after a saved order; closes it and returns its text.
async function savedNotice() {
  await page.locator('#notice').waitFor();
  const t = await text('#notice-text');
  await page.click('#notice-ok');
  return t;
}
const factorCount = async () => Number((await server.row('select count(*) from Factor'))[0]);

test('logs in with the demo waiter and browses the groups and goods', async () => {
  await page.goto(server.url);
  await page.locator('#view-login').waitFor();
  await page.evaluate(() => document.fonts.ready);
  await shot('1-login');

  await page.fill('#login-un', 'garson');
  await page.fill('#login-pw', 'wrong');
  await page.click('#btn-login');
  await eventually(notes, ['حساب کاربری و یا کلمه عبور صحیح نمی باشد'], 'a wrong password is refused');
  await dismissNotes();

  await page.fill('#login-pw', '1234');
  await page.click('#btn-login');
  await page.locator('#view-shop').waitFor();
  assert.deepEqual(await page.locator('#groups .group').allTextContents(), ['نوشیدنی گرم', 'کیک و دسر']);
  assert.equal(await text('#shop-title'), 'گارسون نمونه');
  const cookies = await browser.context.cookies();
  assert.ok(cookies.some((c) => c.name === 'token' && c.value.length > 20), 'the session token is kept');
  assert.ok(!cookies.some((c) => c.name === 'pw' || c.name === 'un' || c.value.includes('1234')), 'the password is not kept');
  await eventually(basketLabel, fa('سبد سفارش (0)'));
  await shot('2-shop');

  await openGroup(100);
  assert.equal(await text('#bar-title'), 'نوشیدنی گرم');
  assert.equal(await text('#goods .item[data-id="1"] .item-name'), 'کاپوچینو');
  assert.equal(await text('#goods .item[data-id="1"] .price'), fa('12,000 تومان'));
});

test('2 × 12000 + 3 × 8000 survive a reload with the dialog header and go out unpaid', async () => {
  await add(1, 2);
  await add(2, 3);
  await eventually(basketLabel, fa('سبد سفارش (5)'));
  await shot('3-goods');
  await page.click('#btn-basket');
  assert.equal(await text('#sheet-total'), fa('48,000 تومان'));
  assert.equal(await text('#sheet-lines .item[data-id="1"] .amount'), fa('24,000 تومان'));
  await openDialog();
  assert.equal(await value('#o-total'), fa('48,000'));
  await page.fill('#o-table', '7');
  await page.fill('#o-count', '3');
  await page.fill('#o-name', 'رضا احمدی');
  await page.fill('#o-des', 'بدون شکر');

  await page.reload();
  await page.locator('#view-shop').waitFor();
  await eventually(basketLabel, fa('سبد سفارش (5)'), 'the basket survives the reload');
  await openGroup(100);
  assert.equal(await value('#goods .item[data-id="1"] input'), fa('2'));
  assert.equal(await value('#goods .item[data-id="2"] input'), fa('3'));
  await openDialog();
  assert.equal(await value('#o-table'), fa('7'));
  assert.equal(await value('#o-count'), fa('3'));
  assert.equal(await value('#o-name'), 'رضا احمدی');
  assert.equal(await value('#o-des'), 'بدون شکر');
  assert.equal(await value('#o-cash'), '');
  assert.equal(await value('#o-card'), '');
  assert.equal(await value('#o-remain'), fa('48,000'));

  const before = await factorCount();
  await page.click('#btn-order-save');
  const t = await savedNotice();
  const [id, bill, sum, mande, pos, cash, table, name] = await server.row(
    'select ID,FC_FishNo,FC_SumPrice,FC_Mande,FC_PosSum,FC_NaghdSum,FC_TableNo,FC_NameFamily from Factor order by ID desc');
  assert.equal(await factorCount(), before + 1);
  assert.equal(t, fa(`سفارش شما با شماره فیش ${bill} در سیستم ثبت شد`));
  assert.ok(Number(bill) > 0);
  assert.deepEqual([sum, mande, pos, cash, table, name], ['48000', '48000', '0', '0', '7', 'رضا احمدی']);
  assert.deepEqual(await server.row(`select count(*), sum(CountNo) from StuffList where FactorID=${id}`), ['2', '5']);
  await eventually(basketLabel, fa('سبد سفارش (0)'), 'the basket is emptied');
  assert.ok(await visible('#view-shop'), 'the goods view is left');
  assert.equal(await page.evaluate(() => localStorage.getItem('waiter_basket')), '[]');
});

test('the remainder rule refuses 10000 of 12000; a cash order makes the next dialog propose cash', async () => {
  await openGroup(100);
  await add(1);
  await openDialog();
  await page.fill('#o-card', '10000');
  await page.fill('#o-cash', '0');
  assert.equal(await value('#o-remain'), fa('2,000'));
  const before = await factorCount();
  const remainderToast = 'مانده مبلغ سفارش باید صفر و یا مساوی با مبلغ سفارش باشد';
  await page.click('#btn-order-pos');
  await eventually(() => text('#toast'), remainderToast, 'the card reader is refused');
  await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
  await page.click('#btn-order-save');
  await eventually(() => text('#toast'), remainderToast, 'the save is refused');
  assert.deepEqual(await server.cardPrices(), [], 'nothing reached the card reader');
  assert.equal(await factorCount(), before, 'nothing was saved');

  // The whole amount by card reaches the card reader.
  assert.equal(await text('#o-card-label'), 'کارتخوان (کارتخوان سالن)');
  await page.fill('#o-card', '12000');
  await page.click('#btn-order-pos');
  await eventually(() => text('#toast'), 'ارسال مبلغ به دستگاه با موفقیت انجام شد');
  assert.deepEqual(await server.cardPrices(), [12000]);

  // Paid all in cash after all.
  await page.fill('#o-card', '');
  await page.fill('#o-cash', '12000');
  assert.equal(await value('#o-remain'), fa('0'));
  await page.click('#btn-order-save');
  const t = await savedNotice();
  const [bill, mande, pos, cash, isLiq] = await server.row(
    'select FC_FishNo,FC_Mande,FC_PosSum,FC_NaghdSum,FC_IsLiq from Factor order by ID desc');
  assert.equal(t, fa(`سفارش شما با شماره فیش ${bill} در سیستم ثبت شد`));
  assert.deepEqual([mande, pos, cash, isLiq], ['0', '0', '12000', '1']);

  await openGroup(100);
  await add(2);
  await openDialog();
  assert.equal(await value('#o-cash'), fa('8000'), 'the whole total is proposed in cash');
  assert.equal(await value('#o-card'), '');
  assert.equal(await value('#o-remain'), fa('0'));
  await page.click('#btn-order-cancel');
  await page.click('#btn-sheet-close');
});

test('a removed dish and a changed price are struck through and nothing is saved', async () => {
  await add(3);
  await eventually(basketLabel, fa('سبد سفارش (2)'));
  await server.sql('delete from Stuff where ID=3');
  const before = await factorCount();
  const basketBefore = await page.evaluate(() => localStorage.getItem('waiter_basket'));
  await openDialog();
  await page.fill('#o-cash', '');
  await page.click('#btn-order-save');
  await page.locator('#sheet-lines .item[data-id="3"] .mark').waitFor();
  assert.equal(await text('#sheet-lines .item[data-id="3"] .mark'), 'حذف شده');
  const removed = page.locator('#sheet-lines .item[data-id="3"] .name-text');
  assert.match(await removed.evaluate((e) => getComputedStyle(e).textDecorationLine), /line-through/);
  assert.equal(await removed.evaluate((e) => getComputedStyle(e).color), 'rgb(198, 40, 40)');
  assert.equal(await page.locator('#sheet-lines .item[data-id="2"] .mark').count(), 0, 'the other line stays unmarked');
  await eventually(notes, ['کالاهای خط کشیده شده در لیست سفارش، هم اکنون توسط مدیریت فروشگاه حذف شده اند، لطفا سبد سفارش را مجددا بررسی نمایید']);
  assert.equal(await factorCount(), before);
  assert.equal(await page.evaluate(() => localStorage.getItem('waiter_basket')), basketBefore, 'the basket stays');
  await shot('5-sheet-removed');

  await page.click('#sheet-lines .item[data-id="3"] .dec');
  await server.sql('update Stuff set STF_SalePrice=9000 where ID=2');
  await dismissNotes();
  await openDialog();
  await page.click('#btn-order-save');
  await page.locator('#sheet-lines .item[data-id="2"] .mark').waitFor();
  assert.equal(await text('#sheet-lines .item[data-id="2"] .mark'), 'تغییر قیمت');
  const amount = page.locator('#sheet-lines .item[data-id="2"] .amount');
  assert.match(await amount.evaluate((e) => getComputedStyle(e).textDecorationLine), /line-through/);
  await eventually(notes, ['قیمت کالاهای خط کشیده شده در لیست هم اکنون توسط مدیریت فروشگاه تغییر کرد، کالاهای فوق را از سبد سفارش حذف کرده سپس مجددا اضافه نمایید']);
  assert.equal(await factorCount(), before);

  await server.sql('update Stuff set STF_SalePrice=8000 where ID=2');
  await dismissNotes();
  await page.click('#btn-sheet-empty');
  await confirmYes();
  await eventually(basketLabel, fa('سبد سفارش (0)'));
  assert.equal(await page.evaluate(() => localStorage.getItem('info_order')), null);
});

test('an order reopened from the recent orders is edited and its payments accumulate', async () => {
  await page.click('#btn-orders');
  await page.locator('#orders .order-row').first().waitFor();
  assert.equal(await text('#bar-title'), 'فاکتورها');
  const [cashId, cashBill, cashNo] = await server.row('select ID,FC_FishNo,FC_FactorNo from Factor order by ID desc');
  const rows = page.locator('#orders .order-row');
  assert.equal(await rows.count(), 2);
  const newest = rows.first();
  assert.equal(await newest.getAttribute('data-id'), cashId, 'newest first');
  const lines = await newest.locator('div').allTextContents();
  assert.equal(lines[0], fa(`شماره فیش: ${cashBill} | شماره فاکتور: ${cashNo}`));
  assert.match(lines[0], /^شماره فیش: [۰-۹]+ \| شماره فاکتور: [۰-۹]+$/, 'receipt and factor numbers in Persian digits');
  assert.ok(lines.includes(fa('مبلغ سفارش: 12,000 تومان')));
  assert.equal(await newest.locator('.paid').textContent(), fa('پرداختی: 12,000 تومان'));
  assert.equal(await newest.locator('.paid-full').count(), 1, 'a fully paid order is highlighted');
  const older = await rows.nth(1).locator('div').allTextContents();
  assert.ok(older.includes('مشتری: رضا احمدی') && older.includes('شماره میز: 7') && older.includes('توضیحات: بدون شکر'));
  assert.equal(await rows.nth(1).locator('.paid-full').count(), 0);
  await shot('4-orders');

  await newest.click();
  await page.locator('#ask').waitFor();
  assert.equal(await text('#ask-text'), fa(`مطمئن به ویرایش فاکتور شماره فیش ${cashBill} هستید؟`));
  await page.click('#ask-yes');
  await page.locator('#sheet').waitFor();
  assert.equal(await text('#sheet-bill'), fa(cashBill));
  assert.match(await text('#sheet-bill'), /^[۰-۹]+$/, 'the receipt number in Persian digits');
  assert.equal(await text('#btn-sheet-save'), 'ویرایش');
  await eventually(basketLabel, fa('سبد سفارش (1)'));

  // One espresso more: 20000, of which 12000 was paid before.
  await page.click('#btn-sheet-close');
  await openGroup(100);
  assert.equal(await value('#goods .item[data-id="1"] input'), fa('1'), 'the counters follow the reopened order');
  await add(2);
  await eventually(basketLabel, fa('سبد سفارش (2)'));
  await openDialog();
  assert.ok(await visible('#o-prepaid-row'));
  assert.equal(await value('#o-prepaid'), fa('12,000'));
  assert.equal(await value('#o-cash'), '');
  assert.equal(await value('#o-remain'), fa('8,000'));
  assert.equal(await text('#btn-order-save'), 'ویرایش');
  await page.fill('#o-card', '5000');
  await page.click('#btn-order-save');
  await eventually(() => text('#toast'), 'مانده مبلغ سفارش باید صفر و یا مساوی با مبلغ سفارش باشد');
  await page.fill('#o-card', '8000');
  await page.click('#btn-order-save');
  assert.equal(await savedNotice(), fa(`سفارش شماره فیش ${cashBill} با موفقیت ویرایش شد`));
  assert.deepEqual(await server.row(`select FC_NaghdSum,FC_PosSum,FC_Mande,FC_SumPrice,FC_FishNo from Factor where ID=${cashId}`),
    ['12000', '8000', '0', '20000', cashBill]);
  assert.equal(await factorCount(), 2, 'edited in place');

  await page.click('#btn-orders');
  await page.locator('#orders .order-row').first().waitFor();
  const edited = page.locator(`#orders .order-row[data-id="${cashId}"]`);
  assert.ok((await edited.locator('div').allTextContents()).includes(fa('مبلغ سفارش: 20,000 تومان')));
  assert.equal(await edited.locator('.paid').textContent(), fa('پرداختی: 20,000 تومان'));
  assert.equal(await edited.locator('.paid-full').count(), 1);
});

test('Enter in the order dialog saves nothing; an order whose answer is lost is saved once', async () => {
  await page.click('#btn-back');
  await openGroup(101);
  await add(4);
  await eventually(basketLabel, fa('سبد سفارش (1)'));
  await openDialog();
  const sent = [];
  const watch = (r) => { if (r.url().includes('cmd=sendBasket')) sent.push(r.url()); };
  page.on('request', watch);
  await page.fill('#o-table', '3');
  await page.press('#o-table', 'Enter');
  await page.press('#o-cash', 'Enter');
  assert.ok(await visible('#order-dlg'), 'the dialog stays open');
  assert.deepEqual(sent, [], 'Enter sent no order');

  // The terminal saves the order, but its answer never reaches the phone.
  const before = await factorCount();
  let lost = 0;
  // A route may be handled already when the page goes on (a resend, the route taken away).
  const drop = async (route) => {
    try {
      if (lost++ === 0) {
        await route.fetch();
        await route.abort('failed');
      } else {
        await route.continue();
      }
    } catch {}
  };
  const isOrder = (url) => url.search.includes('cmd=sendBasket');
  await page.route(isOrder, drop);
  await page.click('#btn-order-save');
  await eventually(factorCount, before + 1, 'the terminal saved it');
  assert.ok(await visible('#order-dlg'), 'the phone saw no answer and keeps the order');
  await eventually(() => page.evaluate(() => localStorage.getItem('waiter_basket')).then((b) => JSON.parse(b).length), 1);

  // The waiter taps save again: the first answer, no second factor, no second ticket.
  await page.click('#btn-order-save');
  const t = await savedNotice();
  const [bill] = await server.row('select FC_FishNo from Factor order by ID desc');
  assert.equal(t, fa(`سفارش شما با شماره فیش ${bill} در سیستم ثبت شد`));
  assert.equal(await factorCount(), before + 1, 'saved once');
  assert.equal(sent.length, 2);
  assert.equal(await page.evaluate(() => localStorage.getItem('order_key')), null, 'the key ends with its answer');
  await page.unroute(isOrder, drop);
  page.off('request', watch);
  await eventually(basketLabel, fa('سبد سفارش (0)'));
});

test('log-out leaves nothing of the basket or the order being edited for the next waiter', async () => {
  await openGroup(101);
  await add(5, 2);
  await eventually(basketLabel, fa('سبد سفارش (2)'));
  await openDialog();
  await page.fill('#o-name', 'مهمان قبلی');
  await page.click('#btn-order-cancel');
  if (await visible('#sheet')) await page.click('#btn-sheet-close');
  await page.click('#btn-logout');
  await confirmYes();
  await page.locator('#view-login').waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('waiter_basket')), '[]');
  assert.equal(await page.evaluate(() => localStorage.getItem('info_order')), null);

  await page.fill('#login-un', 'garson');
  await page.fill('#login-pw', '1234');
  await page.click('#btn-login');
  await page.locator('#view-shop').waitFor();
  await eventually(basketLabel, fa('سبد سفارش (0)'));
  await openGroup(101);
  assert.equal(await value('#goods .item[data-id="5"] input'), fa('0'));
  await add(5);
  await openDialog();
  assert.equal(await value('#o-name'), '', 'the previous order header is gone');
  assert.equal(await text('#btn-order-save'), 'ثبت', 'a new order, not an edit');
  await page.click('#btn-order-cancel');
});

test('a session ended mid-shift offers the login again, and the basket is kept through it', async () => {
  if (await visible('#sheet')) await page.click('#btn-sheet-close');
  if (await visible('#btn-back')) await page.click('#btn-back');
  await page.locator('#view-shop').waitFor();
  await openGroup(100);
  await add(1, 2);
  const label = await basketLabel();
  const kept = await page.evaluate(() => localStorage.getItem('waiter_basket'));
  assert.ok(kept.includes('"id":1'));
  await server.sql('delete from GarsonSessions');
  // Past the terminal's moment of remembering a session.
  await page.waitForTimeout(1500);
  await page.click('#btn-back');
  await page.click('#groups .group[data-id="101"]');
  await page.locator('#view-login').waitFor();
  assert.ok(!(await visible('#btn-logout')), 'the login is offered, not the log-out');
  assert.equal(await page.evaluate(() => localStorage.getItem('waiter_basket')), kept);
  await shot('8-session-ended');
  await dismissNotes();

  await page.fill('#login-un', 'garson');
  await page.fill('#login-pw', '1234');
  await page.click('#btn-login');
  await page.locator('#view-shop').waitFor();
  await eventually(basketLabel, label, 'the basket is as it was');
  assert.equal(await page.evaluate(() => localStorage.getItem('waiter_basket')), kept);
});

// ---------- a busy floor ----------

// The order dialog may still be sending (its buttons hidden) or closing on a late answer: wait
// until it can be cancelled or has closed by itself, whichever comes first.
async function closeOrderDialog() {
  if (!(await visible('#order-dlg'))) return;
  const dialog = page.locator('#order-dlg');
  const cancel = page.locator('#btn-order-cancel');
  const closed = dialog.waitFor({ state: 'hidden', timeout: 30000 }).then(() => 'closed', () => 'closed');
  const ready = cancel.waitFor({ state: 'visible', timeout: 30000 }).then(() => 'ready', () => 'closed');
  if ((await Promise.race([closed, ready])) === 'ready') await cancel.click({ timeout: 5000 }).catch(() => {});
  await dialog.waitFor({ state: 'hidden', timeout: 30000 });
}
async function toShop() {
  await closeOrderDialog();
  if (await visible('#sheet')) await page.click('#btn-sheet-close');
  if (await visible('#btn-back')) await page.click('#btn-back');
  await page.locator('#view-shop').waitFor();
}
async function emptyTheBasket() {
  await closeOrderDialog();
  if ((await basketLabel()) !== fa('سبد سفارش (0)')) {
    if (!(await visible('#sheet'))) await page.click('#btn-basket');
    await page.click('#btn-sheet-empty');
    await confirmYes();
  }
  await eventually(basketLabel, fa('سبد سفارش (0)'));
}
// The next order answer is lost on the way back: the terminal has the order, the phone no answer.
async function loseNextOrderAnswer() {
  let lost = 0;
  const isOrder = (url) => url.search.includes('cmd=sendBasket');
  let dropped;
  const droppedOne = new Promise((resolve) => { dropped = resolve; });
  const drop = async (route) => {
    if (lost > 0) {
      try { await route.continue(); } catch { /* handled already: the page went on without it */ }
      return;
    }
    let response = null;
    try {
      response = await route.fetch();
    } catch { /* the page went on without it */ }
    // A busy answer saved nothing (a loaded machine can make the terminal say so): it reaches the
    // page, which sends the order again; the answer to lose is the one of an order saved.
    if (response && response.status() === 503) {
      try { await route.fulfill({ response }); } catch { /* handled already */ }
      return;
    }
    lost++;
    try {
      await route.abort('failed');
    } catch {
      // handled already: the page went on without it
    } finally {
      dropped();
    }
  };
  await page.route(isOrder, drop);
  // The route goes only once the lost answer was really lost: taken away mid-way, the page
  // would wait for an answer that never comes.
  return async () => {
    await droppedOne;
    await page.unroute(isOrder, drop);
  };
}
async function saveUnpaid() {
  await page.fill('#o-cash', '');
  await page.fill('#o-card', '');
  await page.click('#btn-order-save');
}
async function reopen(factorId) {
  await toShop();
  await page.click('#btn-orders');
  await page.locator(`#orders .order-row[data-id="${factorId}"]`).click();
  await confirmYes();
  await page.locator('#sheet').waitFor();
}
// The receipt number a notice names, in the Latin digits the store keeps.
const billIn = (notice) => notice.match(/فیش ([۰-۹]+)/)[1].replace(/[۰-۹]/g, (d) => String('۰۱۲۳۴۵۶۷۸۹'.indexOf(d)));

test('after a lost answer, a basket changed since is saved as it now is, and the notice names it', async () => {
  await emptyTheBasket();
  await toShop();
  await openGroup(100);
  await add(1);
  await openDialog();
  const before = await factorCount();
  const found = await loseNextOrderAnswer();
  await saveUnpaid();
  await eventually(factorCount, before + 1, 'the terminal saved 12,000');
  await found();

  // Two cheesecakes more: another order than the one whose answer was lost.
  await toShop();
  await openGroup(101);
  await add(4, 2);
  await eventually(basketLabel, fa('سبد سفارش (3)'));
  await openDialog();
  assert.equal(await value('#o-total'), fa('42,000'));
  await saveUnpaid();
  const bill = billIn(await savedNotice());
  assert.deepEqual(await server.row(`select FC_SumPrice, (select sum(CountNo) from StuffList where FactorID=Factor.ID) ` +
    `from Factor where FC_FishNo=${bill} order by ID desc`), ['42000', '3'], 'the receipt named holds what was sent');
  assert.equal(await factorCount(), before + 2, 'two orders, two factors');
  assert.deepEqual(await server.row('select FC_SumPrice from Factor order by ID desc limit 1 offset 1'), ['12000'],
    'the order whose answer was lost stays as it was');
});

test('after a lost answer on an edit, the next reopened receipt is the one edited', async () => {
  const [id1, bill1] = await server.row('select ID,FC_FishNo from Factor where FC_SumPrice=12000 order by ID desc');
  const [id2, bill2] = await server.row('select ID,FC_FishNo from Factor where FC_SumPrice=42000 order by ID desc');
  await reopen(id1);
  await toShop();
  await openGroup(100);
  await add(2);  // 12,000 + 8,000
  await openDialog();
  const found = await loseNextOrderAnswer();
  await saveUnpaid();
  await eventually(() => server.row(`select FC_SumPrice from Factor where ID=${id1}`), ['20000'], 'the edit reached the terminal');
  await found();

  await reopen(id2);
  assert.equal(await text('#sheet-bill'), fa(bill2));
  await page.click(`#sheet-lines .item[data-id="4"] .dec`);  // one cheesecake less: 27,000
  await eventually(() => text('#sheet-total'), fa('27,000 تومان'));
  await page.click('#btn-sheet-save');
  await page.locator('#order-dlg').waitFor();
  await saveUnpaid();
  assert.equal(await savedNotice(), fa(`سفارش شماره فیش ${bill2} با موفقیت ویرایش شد`));
  assert.deepEqual(await server.row(`select FC_SumPrice from Factor where ID=${id2}`), ['27000']);
  assert.deepEqual(await server.row(`select FC_SumPrice, FC_FishNo from Factor where ID=${id1}`), ['20000', bill1]);
});

test('a reopened order shows its stored header whatever it is, and guests are 1 to 1000', async () => {
  const [id] = await server.row('select ID from Factor where FC_SumPrice=27000 order by ID desc');
  await server.sql(`update Factor set FC_CustCount=0, FC_TableNo='12', FC_NameFamily='مینا', FC_Des='کنار پنجره' where ID=${id}`);
  await reopen(id);
  await page.click('#btn-sheet-save');
  await page.locator('#order-dlg').waitFor();
  assert.equal(await value('#o-table'), fa('12'));
  assert.equal(await value('#o-count'), fa('0'));
  assert.equal(await value('#o-name'), 'مینا');
  assert.equal(await value('#o-des'), 'کنار پنجره');
  await saveUnpaid();
  await eventually(() => text('#toast'), 'تعداد باید بین 1 تا 1000 باشد', 'no guests is refused on the phone');
  assert.deepEqual(await server.row(`select FC_CustCount from Factor where ID=${id}`), ['0'], 'nothing was sent');
  await page.fill('#o-count', '2');
  await saveUnpaid();
  await savedNotice();
  assert.deepEqual(await server.row(`select FC_CustCount, FC_TableNo, FC_NameFamily, FC_Des from Factor where ID=${id}`),
    ['2', '12', 'مینا', 'کنار پنجره']);
});

test('a reopened order keeps the dishes taken off the menu, marked, and the edit saves them', async () => {
  await server.sql("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values (102,'دمنوش',8,-1,-1)");
  await server.sql("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax,STF_FarsiDes,STF_Remain) " +
    "values (6,'بابونه',102,6000,0,0,'',100),(7,'به لیمو',102,8000,0,0,'',100)");
  await page.reload();
  await page.locator('#view-shop').waitFor();
  await openGroup(102);
  await add(6);
  await add(7);
  await openDialog();
  await saveUnpaid();
  await savedNotice();
  const [id] = await server.row('select ID from Factor order by ID desc');
  await server.sql('delete from Stuff where ID=7');

  await reopen(id);
  await eventually(basketLabel, fa('سبد سفارش (2)'), 'every line of the order');
  assert.equal(await text('#sheet-total'), fa('14,000 تومان'));
  assert.equal(await text('#sheet-lines .item[data-id="7"] .mark'), 'حذف شده');
  assert.equal(await text('#sheet-lines .item[data-id="7"] .name-text'), 'کالای شماره 7');
  assert.equal(await text('#sheet-lines .item[data-id="7"] .amount'), fa('8,000 تومان'));
  await page.click('#sheet-lines .item[data-id="7"] .inc');
  assert.equal(await value('#sheet-lines .item[data-id="7"] input'), fa('1'), 'never more than the order held');
  await shot('6-sheet-gone-goods');
  await page.click('#btn-sheet-save');
  await page.locator('#order-dlg').waitFor();
  await page.fill('#o-table', '5');
  await saveUnpaid();
  await savedNotice();
  assert.deepEqual(await server.row(`select FC_SumPrice, FC_TableNo, (select count(*) from StuffList where FactorID=${id}) ` +
    `from Factor where ID=${id}`), ['14000', '5', '2']);
});

test('a price-change refusal refreshes the open goods view; a late answer never mixes two groups', async () => {
  await toShop();
  await openGroup(100);
  await add(2);
  await server.sql('update Stuff set STF_SalePrice=9000 where ID=2');
  await openDialog();
  await saveUnpaid();
  await page.locator('#sheet-lines .item[data-id="2"] .mark').waitFor();
  await page.click('#btn-sheet-close');
  await eventually(() => text('#goods .item[data-id="2"] .price'), fa('9,000 تومان'), 'the goods view shows the new price');
  await server.sql('update Stuff set STF_SalePrice=8000 where ID=2');
  // The notice stands over the goods without taking their taps: down its middle, a tap lands on
  // the list under it.
  const hits = await page.evaluate(() => {
    const r = document.querySelector('#notes .note').getBoundingClientRect();
    const out = [];
    for (let y = r.top + 2; y < r.bottom - 2; y += 4) {
      const e = document.elementFromPoint(r.left + r.width / 2, y);
      out.push(e && e.closest('#notes') ? 'notice' : e && e.closest('#view-goods') ? 'goods' : 'other');
    }
    return [...new Set(out)];
  });
  assert.deepEqual(hits, ['goods'], 'taps under the notice reach the goods');
  await dismissNotes();
  await emptyTheBasket();

  await toShop();
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const isFirstGroup = (url) => url.search.includes('cmd=viewStuff') && url.search.includes('catId=100');
  const slow = async (route) => { await held; await route.continue(); };
  await page.route(isFirstGroup, slow);
  await page.click('#groups .group[data-id="100"]');
  await page.click('#btn-back');
  await openGroup(101);
  const late = page.waitForResponse((r) => isFirstGroup(new URL(r.url())));
  release();
  await late;
  await page.unroute(isFirstGroup, slow);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  assert.deepEqual(await page.locator('#goods .item').evaluateAll((rows) => rows.map((r) => r.dataset.id)), ['4', '5']);
  assert.equal(await text('#bar-title'), 'کیک و دسر');
});

test('a save that never gets an answer gives up in time and the save button works again', async () => {
  const main = page;
  page = await browser.context.newPage();
  try {
    await page.clock.install();
    await page.goto(server.url);
    await page.locator('#view-shop').waitFor();
    await openGroup(101);
    await add(5);
    await openDialog();
    const sent = [];
    const isOrder = (url) => url.search.includes('cmd=sendBasket');
    let hung;
    const hang = (route) => { sent.push(route.request().url()); hung = route; };
    await page.route(isOrder, hang);
    await saveUnpaid();
    await eventually(() => sent.length, 1);
    await page.click('#btn-order-save');
    assert.equal(sent.length, 1, 'one save at a time');
    await page.clock.runFor(60000);
    await page.unroute(isOrder, hang);
    await hung.abort().catch(() => {});
    const before = await factorCount();
    await page.click('#btn-order-save');
    await savedNotice();
    assert.equal(await factorCount(), before + 1);
  } finally {
    await page.close();
    page = main;
  }
});

test('while another writer holds the store the menu reads, and an order answered busy is resent until saved once', async () => {
  await page.reload();
  await page.locator('#view-shop').waitFor();
  await emptyTheBasket();
  const before = await factorCount();
  const bodies = [];
  const watch = (r) => { if (r.url().includes('cmd=sendBasket')) bodies.push(r.postData()); };
  page.on('request', watch);
  await server.hold();
  try {
    await openGroup(101);
    assert.equal(await text('#goods .item[data-id="5"] .price'), fa('9,000 تومان'), 'the menu reads while the store is held');
    await add(5);
    await openDialog();
    await saveUnpaid();
    // The terminal cannot write it within its deadline and says so; the phone sends it again.
    await page.locator('#toast', { hasText: 'سیستم در حال ثبت اطلاعات دیگری است' }).waitFor({ timeout: 30000 });
  } finally {
    await server.release();
  }
  await page.locator('#notice').waitFor({ timeout: 30000 });
  await savedNotice();
  page.off('request', watch);
  assert.equal(await factorCount(), before + 1, 'saved once');
  assert.ok(bodies.length >= 2, 'sent again');
  assert.ok(bodies.every((b) => b === bodies[0]), 'the same submission, the same key');
});
