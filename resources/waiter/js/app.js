'use strict';
// The waiter's order app: one page, four views, a basket kept in local storage so that a
// reload in the middle of an order loses nothing. Talks to the terminal through "?cmd=".

(() => {
  const $ = (id) => document.getElementById(id);
  const HOURS_999 = 999 * 3600;
  const BASKET_KEY = 'waiter_basket';
  const HEADER_KEY = 'info_order';
  // The key of the order submission waiting for its answer, with the submission it was made for:
  // a retry of that same submission after a lost answer sends the same key, and the terminal
  // answers it without saving the order twice. Any other submission gets a key of its own.
  const ORDER_KEY = 'order_key';
  // How long a command may take: an order waits at most for the terminal's own deadline.
  const COMMAND_MS = 15000;
  const ORDER_MS = 45000;
  // Answers "busy, try again" are resent by themselves, with the same key, this many times.
  const BUSY_RESENDS = 2;
  const BUSY_PAUSE_MS = 2000;
  // The terminal's answer to a token it no longer knows (the session ended, or the waiter logged
  // in on another phone): the login is offered again, and the basket stays for after it.
  const SESSION_ENDED = 'گارسون شناسایی نشد';

  // ---------- small helpers ----------

  function getCookie(name) {
    for (const part of document.cookie.split(';')) {
      const i = part.indexOf('=');
      if (i < 0) continue;
      if (part.slice(0, i).trim() === name) return decodeURIComponent(part.slice(i + 1).trim());
    }
    return '';
  }
  function setCookie(name, value) {
    document.cookie = `${name}=${encodeURIComponent(value)}; path=/; max-age=${HOURS_999}; SameSite=Strict`;
  }
  function removeCookie(name) {
    document.cookie = `${name}=; path=/; max-age=0; SameSite=Strict`;
  }

  function decode(text) {
    if (text === undefined || text === null) return '';
    try { return decodeURIComponent(String(text)); } catch (_) { return String(text); }
  }
  // Phones with a Persian keyboard type Persian or Arabic digits.
  function latinDigits(text) {
    return String(text ?? '')
      .replace(/[\u06F0-\u06F9]/g, (d) => String(d.charCodeAt(0) - 0x06F0))
      .replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x0660))
      .replace(/[,\u066C\s]/g, '');
  }
  function num(text, fallback) {
    const t = latinDigits(text);
    if (t === '') return fallback;
    const n = Number(t);
    return Number.isFinite(n) ? n : fallback;
  }
  // Amounts, counts and receipt and factor numbers are shown in Persian digits, as at the desk;
  // what is typed is read in either (latinDigits above), and what is sent keeps Latin digits.
  const faDigits = (text) => String(text).replace(/[0-9]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]).replace(/,/g, '\u066C');
  const money = (n) => faDigits(Math.trunc(Number(n) || 0).toLocaleString('en-US'));
  const toman = (n) => money(n) + ' تومان';

  function readJson(key, fallback) {
    try {
      const v = JSON.parse(localStorage.getItem(key));
      return v ?? fallback;
    } catch (_) { return fallback; }
  }

  // ---------- state ----------

  const state = {
    posId: 0,
    posName: '',
    factorId: 0,
    billNo: 0,
    prePaid: 0,
    posBackNo: '',
    count: 0,
    total: 0,
    sendingBasket: false,
    sendingPos: false,
    pending: 0,
    view: 'login',
    group: null,   // the id of the open goods group
    groupRequest: 0,  // the latest goods request: an older answer is dropped
    marks: new Map(), // goods id -> {kind: 'removed'|'price'|..., label}
  };

  const basket = () => {
    const b = readJson(BASKET_KEY, []);
    return Array.isArray(b) ? b.filter((l) => l && typeof l === 'object') : [];
  };
  const saveBasket = (lines) => localStorage.setItem(BASKET_KEY, JSON.stringify(lines));
  const storedHeader = () => {
    const h = readJson(HEADER_KEY, []);
    return Array.isArray(h) && h[0] && typeof h[0] === 'object' ? h[0] : null;
  };
  const saveHeader = (h) => localStorage.setItem(HEADER_KEY, JSON.stringify([h]));

  function refreshTotals() {
    let count = 0;
    let total = 0;
    for (const l of basket()) {
      const q = Number(l.qty) || 0;
      count += q;
      total += q * (Number(l.price) || 0);
    }
    state.count = Math.round(count * 1000) / 1000;
    state.total = Math.trunc(total);
    const btn = $('btn-basket');
    btn.textContent = 'سبد سفارش (' + faDigits(state.count) + ')';
    btn.classList.toggle('full', state.count > 0);
    $('sheet-total').textContent = toman(state.total);
    $('o-total').value = money(state.total);
    if (!$('order-dlg').hidden) refreshRemain();
  }

  function restoreEditing() {
    const h = storedHeader();
    state.factorId = h ? Number(h.fId) || 0 : 0;
    state.billNo = h ? Number(h.billNo) || 0 : 0;
    state.prePaid = h ? Number(h.prePaid) || 0 : 0;
    if (h && h.posBackNo) state.posBackNo = String(h.posBackNo);
  }

  function qtyOf(id) {
    const l = basket().find((x) => Number(x.id) === Number(id));
    return l ? Number(l.qty) || 0 : 0;
  }

  // ---------- requests ----------

  function busy(delta) {
    state.pending = Math.max(0, state.pending + delta);
    $('busy').hidden = state.pending === 0;
  }

  // Every command is a POST of a JSON text; the session token rides in the Authorization header.
  // Resolves to the parsed answer, or null when the network failed (then nothing is shown).
  // A request that takes longer than `timeoutMs` is given up like a lost one.
  // `early`: the answer's text already asked for by the page's head (the same request).
  async function command(cmd, params = '', bodyText = '[]', timeoutMs = COMMAND_MS, early = null) {
    const url = '?cmd=' + cmd + params + '&gId=' + encodeURIComponent(getCookie('gid'));
    const headers = { 'Content-Type': 'application/json' };
    const token = getCookie('token');
    if (token) headers.Authorization = 'Bearer ' + token;
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), timeoutMs);
    busy(1);
    try {
      const text = early ? await early : await fetch(url, {
        method: 'POST', headers, body: JSON.stringify(bodyText), cache: 'no-store', signal: abort.signal,
      }).then((res) => res.text());
      const a = JSON.parse(text);
      if (cmd !== 'loginUser' && a && !Array.isArray(a) && String(a.result) === '0' && decode(a.msg) === SESSION_ENDED) {
        sessionEnded();
        return null;  // as if unanswered: an order keeps its key for the send after the login
      }
      return a;
    } catch (_) {
      return null;
    } finally {
      clearTimeout(timer);
      busy(-1);
    }
  }
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const ok = (a, value = '1') => a && String(a.result) === value;

  // ---------- messages ----------

  function notify(title, msg, seconds) {
    const n = document.createElement('div');
    n.className = 'note';
    const b = document.createElement('b');
    b.textContent = title;
    const p = document.createElement('div');
    p.textContent = msg ?? '';
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'note-close';
    close.textContent = '×';
    close.setAttribute('aria-label', 'بستن');
    close.addEventListener('click', () => n.remove());
    n.append(b, p, close);
    $('notes').append(n);
    setTimeout(() => n.remove(), seconds * 1000);
  }

  let toastTimer = 0;
  function toast(msg) {
    const t = $('toast');
    t.textContent = msg ?? '';
    t.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { t.hidden = true; }, 3000);
  }

  function modalAnswer(id, buttons) {
    return new Promise((resolve) => {
      const m = $(id);
      m.hidden = false;
      const done = (value) => {
        m.hidden = true;
        for (const [bid, fn] of handlers) $(bid).removeEventListener('click', fn);
        resolve(value);
      };
      const handlers = buttons.map(([bid, value]) => [bid, () => done(value)]);
      for (const [bid, fn] of handlers) $(bid).addEventListener('click', fn);
    });
  }
  function ask(question) {
    $('ask-text').textContent = question;
    return modalAnswer('ask', [['ask-yes', true], ['ask-no', false]]);
  }
  function notice(text) {
    $('notice-text').textContent = text;
    return modalAnswer('notice', [['notice-ok', true]]);
  }
  function waitDialog(text) {
    $('wait-text').textContent = text ?? '';
    $('wait').hidden = text === null;
  }

  // ---------- views ----------

  function showView(name, title) {
    state.view = name;
    for (const v of ['login', 'shop', 'goods', 'orders']) $('view-' + v).hidden = v !== name;
    const loggedIn = name !== 'login';
    $('bar').hidden = !loggedIn;
    $('basket-bar').hidden = !loggedIn;
    $('btn-back').hidden = name === 'shop' || !loggedIn;
    $('btn-orders').hidden = name === 'orders';
    $('bar-title').textContent = title ?? '';
    window.scrollTo(0, 0);
  }

  // `eager`: a picture of the first screen, fetched at once rather than when laid out.
  function imgWithFallback(src, fallback, eager = false) {
    const img = document.createElement('img');
    img.alt = '';
    img.loading = eager ? 'eager' : 'lazy';
    img.decoding = 'async';
    if (fallback) img.addEventListener('error', () => { if (!img.src.endsWith(fallback)) img.src = fallback; }, { once: true });
    img.src = src;
    return img;
  }

  // ---------- login ----------

  async function login(un, pw) {
    const a = await command('loginUser', '&un=' + encodeURIComponent(un) + '&pw=' + encodeURIComponent(pw));
    if (!a) return;
    if (ok(a) && a.token) {
      setCookie('token', a.token);
      setCookie('gid', a.gId);
      $('login-pw').value = '';
      await openShop(false);
    } else {
      removeCookie('token');
      notify('خطا در ورود', a.msg, 3);
    }
  }

  // Back to the login view, keeping the basket, the order header and the order being edited: the
  // same waiter logs in again and goes on where the session ended.
  function sessionEnded() {
    removeCookie('token');
    if (state.view === 'login') return;
    closeSheet();
    $('order-dlg').hidden = true;
    showView('login');
    notify('ورود مجدد', 'نشست شما به پایان رسیده است؛ لطفا دوباره وارد شوید، سبد سفارش نگه داشته شده است', 8);
  }

  async function logout() {
    if (!(await ask('مایل به خروج از حساب کاربری خود می باشید؟'))) return;
    await command('logoutUser');
    removeCookie('token');
    // The next waiter on this phone starts with nothing of this one's: no basket, no order.
    saveBasket([]);
    localStorage.removeItem(HEADER_KEY);
    localStorage.removeItem(ORDER_KEY);
    removeCookie('selpay');
    location.reload();
  }

  // ---------- shop ----------

  async function openShop(automatic, early = null) {
    const a = await command('viewShop', '', '[]', COMMAND_MS, early);
    if (!a) return;
    if (!ok(a)) {
      // A token the terminal no longer knows: back to the login view.
      if (automatic) {
        removeCookie('token');
        notify('خطا در ورود', a.msg, 3);
      } else {
        notify('خطا', a.msg, 3);
      }
      return;
    }
    const logo = $('shop-logo');
    logo.hidden = false;
    logo.onerror = () => { logo.hidden = true; };
    logo.src = 'img/' + a.tolkaId + '.png';
    $('shop-name').textContent = decode(a.SHName);
    $('shop-title').textContent = decode(a.SHTitle);
    setCookie('tolkaid', a.tolkaId);
    if (a.posName) setCookie('posname', a.posName); else removeCookie('posname');
    state.posId = Number(a.gPosId) || 0;
    state.posName = decode(a.posName);
    const groups = $('groups');
    groups.replaceChildren();
    for (const g of Array.isArray(a.CatNames) ? a.CatNames : []) {
      const card = document.createElement('button');
      card.type = 'button';
      card.className = 'group';
      card.dataset.id = g.ID;
      const name = document.createElement('span');
      name.textContent = decode(g.CatName);
      card.append(name, imgWithFallback('img/stuffcatimgs/' + g.imgId + '.png', null, true));
      card.addEventListener('click', () => openGroup(g.ID));
      groups.append(card);
    }
    restoreEditing();
    refreshTotals();
    showView('shop', decode(a.SHName));
  }

  // ---------- goods ----------

  function counter(id, value, onChange) {
    const box = document.createElement('div');
    box.className = 'counter';
    box.dataset.id = id;
    const minus = document.createElement('button');
    minus.type = 'button';
    minus.textContent = '−';
    minus.className = 'dec';
    minus.setAttribute('aria-label', 'کم');
    const input = document.createElement('input');
    input.inputMode = 'numeric';
    input.value = faDigits(value);
    const plus = document.createElement('button');
    plus.type = 'button';
    plus.textContent = '+';
    plus.className = 'inc';
    plus.setAttribute('aria-label', 'زیاد');
    const set = (n) => {
      n = Math.min(1000, Math.max(0, Math.trunc(num(n, 0))));
      input.value = faDigits(n);
      onChange(n);
    };
    minus.addEventListener('click', () => set(num(input.value, 0) - 1));
    plus.addEventListener('click', () => set(num(input.value, 0) + 1));
    input.addEventListener('change', () => set(input.value));
    box.append(plus, input, minus);
    return box;
  }

  function setCount(id, qty, info) {
    const lines = basket();
    const i = lines.findIndex((l) => Number(l.id) === Number(id));
    state.marks.delete(Number(id));
    if (qty <= 0) {
      if (i >= 0) lines.splice(i, 1);
    } else {
      const line = i >= 0 ? lines[i] : { id: Number(id) };
      // Goods gone from the menu stay on a reopened order, at most as many as it held.
      if (line.gone && qty > (Number(line.max) || 0)) qty = Number(line.max) || 0;
      line.qty = qty;
      for (const k of ['name', 'pprice', 'price', 'dis', 'tax']) {
        const v = info ? info[k] : line[k];
        if (v !== undefined && v !== null && v !== '' && v !== 0 && v !== '0') line[k] = k === 'name' ? v : Number(v);
        else delete line[k];
      }
      if (i < 0) lines.push(line);
    }
    saveBasket(lines);
    // The other view's counter for the same goods follows.
    for (const inp of document.querySelectorAll(`.counter[data-id="${Number(id)}"] input`)) inp.value = faDigits(qty);
    refreshTotals();
    if (!$('sheet').hidden) renderSheet();
  }

  async function openGroup(catId) {
    showView('goods', '');
    $('goods').replaceChildren();
    state.group = catId;
    await loadGroup(catId);
  }

  // The goods of a group, drawn when this is still the latest request and the goods view still
  // shows that group: an answer that arrives late never mixes into another group's goods.
  // `fresh`: the goods as the terminal's store holds them now, not its answer of the last moment.
  async function loadGroup(catId, fresh = false) {
    const request = ++state.groupRequest;
    const a = await command('viewStuff', '&catId=' + encodeURIComponent(catId) + (fresh ? '&fresh=1' : ''));
    if (request !== state.groupRequest || state.view !== 'goods' || state.group !== catId) return;
    if (!a) return;
    if (!Array.isArray(a)) {
      notify('خطا', a.msg, 3);
      return;
    }
    const list = $('goods');
    list.replaceChildren();
    $('bar-title').textContent = a.length ? decode(a[0].CatName) : '';
    for (const s of a) {
      const row = document.createElement('div');
      row.className = 'item';
      row.dataset.id = s.ID;
      const body = document.createElement('div');
      const name = document.createElement('div');
      name.className = 'item-name';
      name.textContent = decode(s.SName);
      const des = document.createElement('div');
      des.className = 'item-des';
      des.textContent = decode(s.SDes);
      const foot = document.createElement('div');
      foot.className = 'item-foot';
      const price = document.createElement('span');
      price.className = 'price';
      price.textContent = toman(s.SPrice);
      const info = { name: decode(s.SName), pprice: s.SPPrice, price: s.SPrice, dis: s.SDis, tax: s.STax };
      foot.append(price, counter(s.ID, qtyOf(s.ID), (n) => setCount(s.ID, n, info)));
      body.append(name, des, foot);
      row.append(imgWithFallback('/img/stuff/' + s.ID + '.jpg', '/img/nopic.png'), body);
      list.append(row);
    }
  }

  // ---------- basket sheet ----------

  function openSheet() {
    renderSheet();
    $('sheet').hidden = false;
    $('sheet-back').hidden = false;
  }
  function closeSheet() {
    $('sheet').hidden = true;
    $('sheet-back').hidden = true;
  }

  function renderSheet() {
    const box = $('sheet-lines');
    box.replaceChildren();
    for (const l of basket()) {
      const id = Number(l.id);
      const row = document.createElement('div');
      row.className = 'item';
      row.dataset.id = id;
      const body = document.createElement('div');
      const name = document.createElement('div');
      name.className = 'item-name';
      const nameText = document.createElement('span');
      nameText.className = 'name-text';
      nameText.textContent = l.name ?? '';
      name.append(nameText);
      const foot = document.createElement('div');
      foot.className = 'item-foot';
      const amount = document.createElement('span');
      amount.className = 'price amount';
      const mark = state.marks.get(id) ?? (l.gone ? { kind: 'removed', label: 'حذف شده' } : null);
      if (mark) {
        (mark.kind === 'removed' ? nameText : amount).classList.add('struck');
        const tag = document.createElement('span');
        tag.className = 'mark';
        tag.textContent = mark.label;
        name.append(tag);
      }
      foot.append(amount, counter(id, Number(l.qty) || 0, (n) => { setCount(id, n, null); }));
      body.append(name, foot);
      row.append(imgWithFallback('/img/stuff/' + id + '.jpg', '/img/nopic.png'), body);
      box.append(row);
    }
    renderSheetAmounts();
  }

  function renderSheetAmounts() {
    const lines = basket();
    for (const row of $('sheet-lines').children) {
      const l = lines.find((x) => Number(x.id) === Number(row.dataset.id));
      const amount = row.querySelector('.amount');
      amount.textContent = toman(l ? (Number(l.price) || 0) * (Number(l.qty) || 0) : 0);
    }
    $('sheet-total').textContent = toman(state.total);
    const editing = state.factorId !== 0;
    $('sheet-bill-row').hidden = !editing;
    $('sheet-bill').textContent = faDigits(state.billNo);
    $('btn-sheet-save').textContent = editing ? 'ویرایش' : 'ثبت';
  }

  // The key kept for exactly this submission, or a new one: another basket, header, payment or
  // reopened factor is another submission, never answered with what an earlier one saved.
  function submissionKey(submission) {
    const kept = readJson(ORDER_KEY, null);
    if (kept && typeof kept === 'object' && kept.submission === submission &&
        /^[A-Za-z0-9_-]{8,64}$/.test(String(kept.key))) return kept.key;
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    const key = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    localStorage.setItem(ORDER_KEY, JSON.stringify({ key, submission }));
    return key;
  }

  function clearEditing() {
    state.factorId = 0;
    state.billNo = 0;
    state.prePaid = 0;
    state.posBackNo = '';
    state.marks.clear();
  }

  function resetCounters() {
    for (const inp of document.querySelectorAll('.counter input')) inp.value = faDigits(0);
  }

  async function emptyBasket() {
    if (!(await ask('مطمئن به خالی کردن سبد سفارش هستید؟'))) return;
    saveBasket([]);
    localStorage.removeItem(HEADER_KEY);
    localStorage.removeItem(ORDER_KEY);
    clearEditing();
    resetCounters();
    fillBoxes(null);
    refreshTotals();
    closeSheet();
  }

  // ---------- order dialog ----------

  const box = {
    table: () => $('o-table'), count: () => $('o-count'), name: () => $('o-name'), mobile: () => $('o-mobile'),
    des: () => $('o-des'), cash: () => $('o-cash'), card: () => $('o-card'),
  };

  function fillBoxes(h) {
    box.table().value = faDigits(h ? h.tblNo ?? 1 : 1);
    box.count().value = faDigits(h ? h.tblCount ?? 1 : 1);
    box.name().value = h ? h.custName ?? '' : '';
    box.mobile().value = h ? h.custMob ?? '' : '';
    box.des().value = h ? h.des ?? '' : '';
    box.cash().value = '';
    box.card().value = '';
  }

  function paidNow() {
    return { cash: Math.trunc(num(box.cash().value, 0)), card: Math.trunc(num(box.card().value, 0)) };
  }

  function refreshRemain() {
    const p = paidNow();
    $('o-remain').value = money(state.total - (p.cash + p.card + state.prePaid));
  }

  function headerFromBoxes() {
    const p = paidNow();
    return {
      tblNo: Math.trunc(num(box.table().value, 0)),
      tblCount: Math.trunc(num(box.count().value, 1)),
      des: box.des().value,
      custName: box.name().value,
      custMob: box.mobile().value,
      cash: p.cash,
      pos: p.card,
      posBackNo: state.posBackNo,
      prePaid: state.prePaid,
      fId: state.factorId,
      billNo: state.billNo,
    };
  }
  const storeHeader = () => saveHeader(headerFromBoxes());

  function openOrderDialog() {
    if (basket().length === 0 || state.count <= 0) {
      notify('خطا', 'لیست سفارش خالی است', 3);
      return;
    }
    const h = storedHeader();
    const paidBefore = state.prePaid > 0;
    // What is stored is shown, whatever it is (a reopened order with no guests keeps its table,
    // name and note); the save checks the boxes.
    fillBoxes(h);
    let cash = 0;
    let card = 0;
    if (!paidBefore && h) {
      cash = Number(h.cash) || 0;
      card = Number(h.pos) || 0;
    }
    if (!paidBefore && cash === 0 && card === 0) {
      const selpay = getCookie('selpay');
      if (selpay === '1') cash = state.total;
      else if (selpay === '2') card = state.total;
    }
    box.cash().value = cash ? faDigits(cash) : '';
    box.card().value = card ? faDigits(card) : '';
    $('o-prepaid-row').hidden = !(state.factorId !== 0 && paidBefore);
    $('o-prepaid').value = money(state.prePaid);
    $('o-card-label').textContent = state.posName ? 'کارتخوان (' + state.posName + ')' : 'کارتخوان';
    $('btn-order-pos').hidden = state.posId === 0;
    $('btn-order-save').textContent = state.factorId !== 0 ? 'ویرایش' : 'ثبت';
    $('o-total').value = money(state.total);
    refreshRemain();
    storeHeader();
    $('order-dlg').hidden = false;
  }

  // The table number 0 to 9999 and the guests 1 to 1000, as whole numbers.
  function headerHolds() {
    const table = num(box.table().value, 0);
    const guests = num(box.count().value, 1);
    if (!Number.isInteger(table) || table < 0 || table > 9999) {
      toast('شماره میز باید بین 0 تا 9999 باشد');
      return false;
    }
    if (!Number.isInteger(guests) || guests < 1 || guests > 1000) {
      toast('تعداد باید بین 1 تا 1000 باشد');
      return false;
    }
    return true;
  }

  function paymentRuleHolds() {
    const p = paidNow();
    if (p.cash + p.card !== 0 && state.total !== p.cash + p.card + state.prePaid) {
      toast('مانده مبلغ سفارش باید صفر و یا مساوی با مبلغ سفارش باشد');
      return false;
    }
    return true;
  }

  async function sendToCardReader() {
    if (state.sendingPos) return;
    if (!paymentRuleHolds()) return;
    state.sendingPos = true;
    try {
      // The order rides along: the terminal sends no amount above it to the reader.
      const a = await command('sendPriceToPosDevice', '&price=' + paidNow().card, orderText());
      if (!a) return;
      if (ok(a)) {
        state.posBackNo = String(a.posBackNo ?? '');
        storeHeader();
        toast('ارسال مبلغ به دستگاه با موفقیت انجام شد');
      } else {
        toast(a.msg);
      }
    } finally {
      state.sendingPos = false;
    }
  }

  // The order array as text; with `keyed`, the header carries the submission key.
  function orderText(keyed = false) {
    const p = paidNow();
    const header = {
      factorId: state.factorId,
      gId: Number(getCookie('gid')) || 0,
      sumPrice: state.total,
      tableNo: Math.trunc(num(box.table().value, 0)),
      tableCount: Math.trunc(num(box.count().value, 1)),
      orderDes: encodeURIComponent(box.des().value),
      custName: encodeURIComponent(box.name().value),
      custMobile: latinDigits(box.mobile().value),
      posBackNo: encodeURIComponent(state.posBackNo),
      pos: String(p.card),
      cash: String(p.cash),
      prePaidPrice: state.prePaid,
    };
    const lines = basket().map((l) => JSON.stringify({
      id: Number(l.id) || 0, qty: Number(l.qty) || 0, pprice: Number(l.pprice) || 0,
      price: Number(l.price) || 0, dis: Number(l.dis) || 0, tax: Number(l.tax) || 0,
    }));
    const text = () => '[' + JSON.stringify(header) + ',' + lines.join(',') + ']';
    if (keyed) header.orderKey = submissionKey(text());
    return text();
  }

  const MARKS = {
    2: ['removed', 'حذف شده', 'کالاهای خط کشیده شده در لیست سفارش، هم اکنون توسط مدیریت فروشگاه حذف شده اند، لطفا سبد سفارش را مجددا بررسی نمایید', 9],
    3: ['price', 'تغییر قیمت', 'قیمت کالاهای خط کشیده شده در لیست هم اکنون توسط مدیریت فروشگاه تغییر کرد، کالاهای فوق را از سبد سفارش حذف کرده سپس مجددا اضافه نمایید', 12],
    4: ['dis', 'تغییر تخفیف', 'تخفیف کالاهای خط کشیده شده در لیست هم اکنون توسط مدیریت فروشگاه تغییر کرد، کالاهای فوق را از سبد سفارش حذف کرده سپس مجددا اضافه نمایید', 12],
    5: ['tax', 'تغییر مالیات', 'مالیات کالاهای خط کشیده شده در لیست هم اکنون توسط مدیریت فروشگاه تغییر کرد، کالاهای فوق را از سبد سفارش حذف کرده سپس مجددا اضافه نمایید', 12],
  };

  async function saveOrder() {
    if (state.sendingBasket) return;
    if (!headerHolds() || !paymentRuleHolds()) return;
    state.sendingBasket = true;
    try {
      const p = paidNow();
      if (p.cash !== 0 && p.card === 0) setCookie('selpay', '1');
      else if (p.card !== 0 && p.cash === 0) setCookie('selpay', '2');
      else removeCookie('selpay');
      storeHeader();
      const edited = state.factorId !== 0;
      const submission = orderText(true);
      let a;
      for (let resend = 0; ; resend++) {
        a = await command('sendBasket', '', submission, ORDER_MS);
        if (!a) return;  // no answer: the key stays for the retry
        // The terminal could not write it in time: the same submission goes again, same key.
        if (String(a.result) !== '0' || String(a.retry) !== '1') break;
        if (resend >= BUSY_RESENDS) {
          notify('خطا', a.msg, 4);
          return;
        }
        toast(a.msg);
        await pause(BUSY_PAUSE_MS);
      }
      localStorage.removeItem(ORDER_KEY);
      const result = String(a.result);
      if (result === '1') {
        fillBoxes(null);
        $('order-dlg').hidden = true;
        closeSheet();
        saveBasket([]);
        clearEditing();
        saveHeader(headerFromBoxes());
        resetCounters();
        refreshTotals();
        if (state.view === 'goods') showView('shop', $('shop-name').textContent);
        await notice(edited
          ? 'سفارش شماره فیش ' + faDigits(a.billNo) + ' با موفقیت ویرایش شد'
          : 'سفارش شما با شماره فیش ' + faDigits(a.billNo) + ' در سیستم ثبت شد');
      } else if (MARKS[result]) {
        const [kind, label, text, seconds] = MARKS[result];
        // The server lists one goods id per affected line.
        for (const id of String(a.list ?? '').split(',')) {
          const n = Number(id.trim());
          if (id.trim() !== '' && Number.isFinite(n)) state.marks.set(n, { kind, label });
        }
        $('order-dlg').hidden = true;
        openSheet();
        notify('خطا', text, seconds);
        // The open goods view shows the goods as they are now.
        if (state.view === 'goods' && state.group !== null) loadGroup(state.group, true);
      } else {
        notify('خطا', a.msg, 4);
      }
    } finally {
      state.sendingBasket = false;
    }
  }

  // ---------- recent orders ----------

  async function openOrders() {
    closeSheet();
    showView('orders', 'فاکتورها');
    const list = $('orders');
    list.replaceChildren();
    const a = await command('viewFactors');
    if (!a) return;
    if (!Array.isArray(a)) {
      const card = document.createElement('div');
      card.className = 'card';
      card.textContent = a.msg ?? '';
      list.append(card);
      notify('خطا', a.msg, 3);
      return;
    }
    for (const f of a) {
      const row = document.createElement('button');
      row.type = 'button';
      row.className = 'order-row';
      row.dataset.id = f.ID;
      const line = (text, cls) => {
        const d = document.createElement('div');
        d.textContent = text;
        if (cls) d.className = cls;
        row.append(d);
      };
      line('شماره فیش: ' + faDigits(f.BillNo) + ' | شماره فاکتور: ' + faDigits(f.FactorNo));
      line('زمان ثبت: ' + f.DateStr);
      const name = decode(f.NameFamily);
      if (name || f.Mobile) line('مشتری: ' + [name, f.Mobile].filter(Boolean).join(' '));
      if (f.TableNo && String(f.TableNo) !== '0') line('شماره میز: ' + f.TableNo);
      line('مبلغ سفارش: ' + money(f.Price) + ' تومان');
      const paid = (Number(f.Pos) || 0) + (Number(f.Cash) || 0);
      line('پرداختی: ' + money(paid) + ' تومان', paid === Number(f.Price) ? 'paid paid-full' : 'paid');
      const des = decode(f.Des);
      if (des) line('توضیحات: ' + des);
      row.addEventListener('click', () => reopenOrder(f.ID, f.BillNo));
      list.append(row);
    }
  }

  async function reopenOrder(id, billNo) {
    if (!(await ask('مطمئن به ویرایش فاکتور شماره فیش ' + faDigits(billNo) + ' هستید؟'))) return;
    waitDialog('در حال بارگزاری فاکتور');
    let a;
    try {
      a = await command('viewFactors', '&id=' + encodeURIComponent(id));
    } finally {
      waitDialog(null);
    }
    if (!a) return;
    if (!Array.isArray(a) || !a[0]) {
      await notice(a.msg ?? '');
      return;
    }
    const h = a[0];
    state.marks.clear();
    localStorage.removeItem(ORDER_KEY);
    state.prePaid = (Number(h.cash) || 0) + (Number(h.pos) || 0);
    state.factorId = Number(h.factorId) || 0;
    state.billNo = Number(h.bill) || 0;
    state.posBackNo = String(h.posBackNo ?? '');
    saveHeader({
      tblNo: Number(h.tableNo) || 0,
      tblCount: Number(h.tableCount) || 0,
      des: decode(h.orderDes),
      custName: decode(h.custName),
      custMob: h.custMobile ?? '',
      cash: Number(h.cash) || 0,
      pos: Number(h.pos) || 0,
      posBackNo: state.posBackNo,
      prePaid: state.prePaid,
      fId: state.factorId,
      billNo: state.billNo,
    });
    const lines = [];
    for (const l of a.slice(1)) {
      const line = { id: Number(l.stuffId), qty: Number(l.count) || 0 };
      const name = decode(l.name) || 'کالای شماره ' + line.id;
      const extra = { name, pprice: l.pprice, price: l.price, dis: l.dis, tax: l.tax };
      for (const [k, v] of Object.entries(extra)) if (v !== undefined && v !== '' && v !== 0) line[k] = k === 'name' ? v : Number(v);
      // Goods gone from the menu: kept at the stored price, marked, and never more than stored.
      if (String(l.removed) === '1') {
        line.gone = 1;
        line.max = line.qty;
      }
      lines.push(line);
    }
    saveBasket(lines);
    resetCounters();
    refreshTotals();
    showView('shop', $('shop-name').textContent);
    openSheet();
  }

  // ---------- wiring ----------

  function wire() {
    $('login-form').addEventListener('submit', (e) => {
      e.preventDefault();
      login($('login-un').value.trim(), $('login-pw').value);
    });
    $('btn-logout').addEventListener('click', logout);
    $('btn-orders').addEventListener('click', openOrders);
    $('btn-back').addEventListener('click', () => showView('shop', $('shop-name').textContent));
    $('btn-basket').addEventListener('click', () => { if (state.count > 0) openSheet(); });
    $('btn-sheet-close').addEventListener('click', closeSheet);
    $('sheet-back').addEventListener('click', closeSheet);
    $('btn-sheet-empty').addEventListener('click', emptyBasket);
    $('btn-sheet-save').addEventListener('click', openOrderDialog);
    $('btn-order-cancel').addEventListener('click', () => { $('order-dlg').hidden = true; });
    $('btn-order-pos').addEventListener('click', sendToCardReader);
    // Enter in a box of the order dialog saves nothing: only the save button does.
    $('order-form').addEventListener('submit', (e) => e.preventDefault());
    $('btn-order-save').addEventListener('click', saveOrder);
    for (const id of ['o-table', 'o-count', 'o-name', 'o-mobile', 'o-des', 'o-cash', 'o-card']) {
      $(id).addEventListener('input', () => {
        if (id === 'o-cash' || id === 'o-card') refreshRemain();
        storeHeader();
      });
    }
  }

  function start() {
    wire();
    refreshTotals();
    showView('login');
    // The automatic login: the token of the last login, never a stored password. The shop asked
    // for by the page's head is taken when it was asked with these same cookies.
    const token = getCookie('token');
    const gid = getCookie('gid');
    const early = window.waiterEarly;
    delete window.waiterEarly;
    if (token && gid) openShop(true, early && early.token === token && early.gid === gid ? early.viewShop : null);
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
