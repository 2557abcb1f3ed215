/*
 * Builds the HTML page served as the web application: a right-to-left page with the shop name in
 * its header, a login state line and three buttons that post JSON messages to the host program. A
 * message goes through `chrome.webview` when the page has it, else through `window.tolkaBridge`,
 * and each message sent or received is shown in the page's log.
 */
#include "WebPage.h"

#include <QString>

namespace tolka::refservice {

QByteArray WebAppHtml(bool loggedIn, const QString& shopName) {
    // The buttons send "saveInvoiceDraft" with a fixed sample draft of one customer and two items,
    // "saveInvoiceDraftToFactor" and "offline"; %1 and %2 are the only markers filled in below.
    QString page = QStringLiteral(R"HTML(<!doctype html>
<html lang="fa" dir="rtl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>حسابداری تولکا</title>
<style>
 body { font-family: Vazirmatn, Tahoma, sans-serif; background: #f5efe6; color: #3e2723; margin: 0; }
 header { background: #6f4e37; color: #fff; padding: 16px 24px; font-size: 20px; }
 main { padding: 24px; }
 .state { padding: 12px; border-radius: 8px; background: #fff; margin-bottom: 16px; }
 button { font: inherit; padding: 10px 18px; margin: 4px; border: 0; border-radius: 6px;
          background: #8d6e63; color: #fff; cursor: pointer; }
 pre { background: #fff; padding: 8px; border-radius: 6px; white-space: pre-wrap; direction: ltr; }
</style>
</head>
<body>
<header>%1</header>
<main>
 <div class="state" id="state">%2</div>
 <button id="draft">ارسال پیش‌فاکتور نمونه به پایانه</button>
 <button id="toFactor">ثبت پیش‌فاکتور به عنوان فاکتور</button>
 <button id="offline">رفتن به حالت آفلاین</button>
 <pre id="log"></pre>
</main>
<script>
 function post(msg) {
   const text = JSON.stringify(msg);
   if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage(text);
   else if (window.tolkaBridge && window.tolkaBridge.postMessage) window.tolkaBridge.postMessage(text);
   document.getElementById('log').textContent = 'sent: ' + text;
 }
 const draft = {
   factorId: 0, discount: "0", description: "سفارش نمونه از وب", addr: "", bill: "", table: "3",
   custcount: "2", sendtyp: "0", namefamily: "", liqPos: 0, liqCash: 0, liqWallet: 0,
   customer: { id: 1, fullcode: "103010001", ldr: "103", dpt: "01", dtd: "0001", name: "مشتری نقدی",
               grp: "1", mobile: "", bale: "", wallet: "0" },
   items: [
     { id: "4", name: "کاپوچینو", qty: "2", price: "95000", dis: "0", tax: "9", note: "", catId: "1", catName: "قهوه‌های گرم" },
     { id: "24", name: "چیزکیک", qty: "1", price: "110000", dis: "10", tax: "9", note: "", catId: "4", catName: "کیک و دسر" }
   ]
 };
 document.getElementById('draft').onclick = () => post({ action: "saveInvoiceDraft", data: draft });
 document.getElementById('toFactor').onclick = () => post({ action: "saveInvoiceDraftToFactor" });
 document.getElementById('offline').onclick = () => post({ action: "offline" });
 window.addEventListener('message', e => {
   document.getElementById('log').textContent = 'received: ' + e.data;
 });
</script>
</body>
</html>
)HTML");
    const QString state = loggedIn ? QStringLiteral("شما وارد حساب کاربری شده اید.")
                                   : QStringLiteral("نشست ورود معتبر نیست؛ لطفا از پایانه وارد شوید.");
    // Both markers are filled in one arg call, so text in the shop name that looks like "%2" is
    // not replaced again; the name is HTML-escaped first, and the page is sent as UTF-8 to match
    // its meta charset.
    return page.arg(shopName.toHtmlEscaped(), state).toUtf8();
}

}  // namespace tolka::refservice
