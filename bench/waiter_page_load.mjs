// Page load of the waiter app on loopback, in headless chromium with a cold cache per run,
// against the real waiter server (tests/e2e harness). Prints medians, and each as a ratio to a
// floor measured in the same run: the same browser loading one small static file of the server.
//   node bench/waiter_page_load.mjs [runs]      (TOLKA_SERVE_WAITER may name the server program)
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, startServer } from '../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] || 15);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await startServer();
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });

const login = await fetch(server.url + '?cmd=loginUser&un=garson&pw=1234&gId=', {
  method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '"[]"',
}).then((r) => r.json());

async function measure(prepare, go) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const context = await browser.newContext({ viewport: { width: 360, height: 780 } });
    if (prepare) await prepare(context);
    const page = await context.newPage();
    const t0 = performance.now();
    await go(page);
    times.push(performance.now() - t0);
    await context.close();
  }
  return median(times);
}

const floor = await measure(null, async (page) => {
  await page.goto(server.url + 'img/nopic.png', { waitUntil: 'load' });
});
// The login view ready to type in, with the bundled font in use.
const loginView = await measure(null, async (page) => {
  await page.goto(server.url, { waitUntil: 'load' });
  await page.locator('#login-un').waitFor();
  await page.evaluate(() => document.fonts.ready);
});
// A returning waiter: the automatic login to the shop view with its group pictures shown.
const shopView = await measure(async (context) => {
  await context.addCookies([
    { name: 'token', value: login.token, url: server.url },
    { name: 'gid', value: String(login.gId), url: server.url },
  ]);
}, async (page) => {
  await page.goto(server.url, { waitUntil: 'load' });
  await page.locator('#groups .group img').first().waitFor();
  await page.waitForFunction(() => [...document.images].filter((i) => i.closest('#groups')).every((i) => i.complete));
});

await browser.close();
await server.stop();
const ms = (x) => x.toFixed(1) + ' ms';
console.log(`runs per figure: ${runs} (median, cold cache, 360 x 780, loopback)`);
console.log(`floor (one static file):      ${ms(floor)}`);
console.log(`login view ready:             ${ms(loginView)}  (${(loginView / floor).toFixed(2)} × floor)`);
console.log(`shop view after auto-login:   ${ms(shopView)}  (${(shopView / floor).toFixed(2)} × floor)`);
