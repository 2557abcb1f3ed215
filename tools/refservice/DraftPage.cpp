/*
 * Builds the HTML page the terminal shows for writing a preliminary invoice. It reads up to 60
 * goods and 50 customers into JSON arrays of strings and substitutes them, together with the shop
 * name and login state, into the page template. In the page, each goods item becomes a button that
 * adds it to a basket. The script then sends the draft, a request to turn it into an invoice, or a
 * request to go offline as JSON text through window.chrome.webview.postMessage, and shows whatever
 * message comes back. Without a login, both sections are hidden and both arrays are empty.
 */
#include "DraftPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolka::refservice {

namespace {

// A NULL column gives a null QString, which is stored in the JSON as an empty string.
QString Text(sqlite3_stmt* st, int col) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return t ? QString::fromUtf8(t) : QString();
}

// Maps column i of each row to names[i], so the SQL column order must match names. All values,
// including ids and prices, become strings. If the statement fails to prepare, an empty array is
// returned without any error.
QJsonArray Rows(sqlite3* db, const char* sql, const QStringList& names) {
    QJsonArray out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QJsonObject o;
        for (int i = 0; i < names.size(); ++i) o.insert(names[i], Text(st, i));
        out.append(o);
    }
    sqlite3_finalize(st);
    return out;
}

// JSON placed inside a <script> element: no "<" can end the element early.
QString ScriptJson(const QJsonArray& a) {
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)).replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
}

// %SHOP%, %LOGGED%, %STATE%, %HIDDEN%, %GOODS% and %CUSTOMERS% are filled in by DraftPageHtml. The
// script compares ids as strings because Rows writes every value as a string. It applies tax '0'
// to items whose withoutTax is '1' and '9' to all others, and subtracts the discount from the
// displayed total.
const char* const kPage = R"HTML(<!doctype html>
<html lang="fa" dir="rtl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>حسابداری تولکا</title>
<style>
 body { font-family: Vazirmatn, Tahoma, sans-serif; background: #f5efe6; color: #3e2723; margin: 0; }
 header { background: #6f4e37; color: #fff; padding: 14px 24px; font-size: 20px; }
 main { padding: 16px 24px; display: grid; grid-template-columns: 2fr 1fr; gap: 16px; }
 section { background: #fff; border-radius: 8px; padding: 12px; }
 .state { grid-column: 1 / 3; padding: 10px; border-radius: 8px; background: #fff; }
 .goods { display: grid; grid-template-columns: repeat(auto-fill, minmax(140px, 1fr)); gap: 8px; }
 .goods button { text-align: right; background: #efe6dc; color: #3e2723; }
 button { font: inherit; padding: 8px 14px; margin: 3px; border: 0; border-radius: 6px;
          background: #8d6e63; color: #fff; cursor: pointer; }
 table { width: 100%; border-collapse: collapse; } td { padding: 4px; border-bottom: 1px solid #eee; }
 input, select { font: inherit; padding: 4px; }
 pre { background: #faf7f2; padding: 8px; border-radius: 6px; white-space: pre-wrap; direction: ltr; min-height: 2em; }
</style>
</head>
<body>
<header>%SHOP%</header>
<main>
 <div class="state" id="state" data-logged-in="%LOGGED%">%STATE%</div>
 <section id="menu" %HIDDEN%><h3>منو</h3><div class="goods" id="goods"></div></section>
 <section id="invoice" %HIDDEN%>
  <h3>پیش فاکتور</h3>
  <label>مشتری <select id="customer"></select></label>
  <table id="lines"></table>
  <label>تخفیف <input id="discount" type="number" min="0" value="0"></label>
  <p>جمع: <span id="total">0</span></p>
  <button id="draft">ارسال پیش فاکتور به پایانه</button>
  <button id="toFactor">ثبت پیش فاکتور به عنوان فاکتور</button>
  <button id="offline">رفتن به حالت آفلاین</button>
  <h4>ارسال شده</h4><pre id="sent"></pre>
  <h4>پاسخ پایانه</h4><pre id="received"></pre>
 </section>
</main>
<script>
 const GOODS = %GOODS%;
 const CUSTOMERS = %CUSTOMERS%;
 const basket = new Map();
 const $ = id => document.getElementById(id);
 function post(msg) {
   const text = JSON.stringify(msg);
   $('sent').textContent = text;
   if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage(text);
   else $('received').textContent = 'این صفحه بیرون از پایانه باز شده است';
 }
 function render() {
   const rows = [];
   let total = 0;
   for (const [id, qty] of basket) {
     const g = GOODS.find(x => x.id === id);
     total += Number(g.price) * qty;
     rows.push('<tr><td>' + g.name.replace(/</g, '&lt;') + '</td><td>' + qty + '</td><td>' + Number(g.price) * qty + '</td></tr>');
   }
   $('lines').innerHTML = rows.join('');
   $('total').textContent = total - Number($('discount').value || 0);
 }
 for (const g of GOODS) {
   const b = document.createElement('button');
   b.textContent = g.name + ' — ' + g.price;
   b.dataset.goods = g.id;
   b.onclick = () => { basket.set(g.id, (basket.get(g.id) || 0) + 1); render(); };
   $('goods').appendChild(b);
 }
 for (const c of CUSTOMERS) {
   const o = document.createElement('option');
   o.value = c.id; o.textContent = c.name;
   $('customer').appendChild(o);
 }
 $('discount').oninput = render;
 function draft() {
   const c = CUSTOMERS.find(x => x.id === $('customer').value) || CUSTOMERS[0] || {};
   return {
     factorId: 0, discount: String($('discount').value || 0), description: 'پیش فاکتور وب', addr: c.addr || '',
     bill: '', table: '', custcount: '1', sendtyp: '1', namefamily: c.name || '', liqPos: 0, liqCash: 0, liqWallet: 0,
     customer: { id: Number(c.id || 0), fullcode: c.fullcode || '', ldr: c.ldr || '', dpt: c.dpt || '', dtd: c.dtd || '',
                 name: c.name || '', grp: c.grp || '', mobile: c.mobile || '', bale: '', wallet: '0' },
     items: [...basket].map(([id, qty]) => {
       const g = GOODS.find(x => x.id === id);
       return { id: g.id, name: g.name, qty: String(qty), price: g.price, dis: '0', tax: g.withoutTax === '1' ? '0' : '9',
                note: '', catId: g.grp, catName: '' };
     })
   };
 }
 $('draft').onclick = () => post({ action: 'saveInvoiceDraft', data: draft() });
 $('toFactor').onclick = () => post({ action: 'saveInvoiceDraftToFactor' });
 $('offline').onclick = () => post({ action: 'offline' });
 window.addEventListener('message', e => { $('received').textContent = String(e.data); });
</script>
</body>
</html>
)HTML";

}  // namespace

QByteArray DraftPageHtml(sqlite3* db, bool loggedIn, const QString& shopName) {
    // Goods are limited to the first 60 by ID; beyond that the page shows none of them.
    const QJsonArray goods = Rows(db, "select ID, name, price, grp, withoutTax from goods order by ID limit 60",
                                  {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price"),
                                   QStringLiteral("grp"), QStringLiteral("withoutTax")});
    const QJsonArray customers =
        Rows(db, "select ID, name, fullCode, ldr, dpt, dtd, grp, mobile, addr from customers order by ID limit 50",
             {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("fullcode"), QStringLiteral("ldr"),
              QStringLiteral("dpt"), QStringLiteral("dtd"), QStringLiteral("grp"), QStringLiteral("mobile"),
              QStringLiteral("addr")});
    QString page = QString::fromUtf8(kPage);
    // The shop name is escaped because it goes into HTML text, whereas the JSON arrays are
    // protected by ScriptJson.
    page.replace(QStringLiteral("%SHOP%"), shopName.toHtmlEscaped());
    page.replace(QStringLiteral("%LOGGED%"), loggedIn ? QStringLiteral("1") : QStringLiteral("0"));
    page.replace(QStringLiteral("%STATE%"), loggedIn ? QStringLiteral("شما وارد حساب کاربری شده اید.")
                                                     : QStringLiteral("نشست ورود معتبر نیست؛ لطفا از پایانه وارد شوید."));
    // With no login, the hidden attribute removes both the menu and the invoice sections, and only
    // the state message is shown.
    page.replace(QStringLiteral("%HIDDEN%"), loggedIn ? QString() : QStringLiteral("hidden"));
    // Without a login no catalogue data is put into the page, so the script runs over empty
    // arrays.
    page.replace(QStringLiteral("%GOODS%"), loggedIn ? ScriptJson(goods) : QStringLiteral("[]"));
    page.replace(QStringLiteral("%CUSTOMERS%"), loggedIn ? ScriptJson(customers) : QStringLiteral("[]"));
    return page.toUtf8();
}

}  // namespace tolka::refservice
