// Page load of the waiter app on loopback, in headless chromium with a cold cache per run,
// against the real waiter server (tests/e2e harness). Prints p50 and p99 of each view and each
// as a ratio to its floor measured in the same run, in turns: the same browser loading one
// static file of the same server holding the same bytes the view loaded (every answer of a warm-up
// load, end to end), through the same steps (a fresh context, the load event, one call into the
// page). The views' readiness is polled inside the page by that one call.
//   node bench/waiter_page_load.mjs [runs]      (TOLKA_SERVE_WAITER may name the server program)
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, startServer } from '../tests/e2e/harness.mjs';

const runs = Number(process.argv[2] || 15);
// Nearest rank: with 15 runs the p99 is the slowest.
const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil((p / 100) * xs.length) - 1)];

const server = await startServer();
const webRoot = await server.webRoot();
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });

const login = await fetch(server.url + '?cmd=loginUser&un=garson&pw=1234&gId=', {
  method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '"[]"',
}).then((r) => r.json());
const returning = async (context) => {
  await context.addCookies([
    { name: 'token', value: login.token, url: server.url },
    { name: 'gid', value: String(login.gId), url: server.url },
  ]);
};

// The login view ready to type in, with the bundled font in use.
function loginReady() {
  const box = document.getElementById('login-un');
  return !!box && box.offsetParent !== null && document.fonts.status === 'loaded' &&
    [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Vazirmatn' && f.status === 'loaded');
}
// A returning waiter: the automatic login to the shop view with its group pictures shown.
function shopReady() {
  const imgs = [...document.images].filter((i) => i.closest('#groups'));
  return imgs.length > 0 && imgs[0].offsetParent !== null && imgs.every((i) => i.complete);
}
function floorReady() {
  return document.readyState === 'complete';
}
// One call into the page that returns when `ready` holds (polled on the page's own clock).
const untilReady = (page, ready) => page.evaluate(`new Promise((resolve) => {
  const ready = ${ready.toString()};
  const check = () => (ready() ? resolve(true) : setTimeout(check, 2));
  check();
})`);

async function once(prepare, target, ready, onResponse) {
  const context = await browser.newContext({ viewport: { width: 360, height: 780 } });
  if (prepare) await prepare(context);
  const page = await context.newPage();
  if (onResponse) page.on('response', onResponse);
  const t0 = performance.now();
  await page.goto(target, { waitUntil: 'load' });
  await untilReady(page, ready);
  const ms = performance.now() - t0;
  await context.close();
  return ms;
}

// The floor of a view: every byte its warm-up load received, one file, same server.
async function floorFor(name, prepare, ready) {
  const bodies = [];
  await once(prepare, server.url, ready, (res) => bodies.push(res.body().catch(() => Buffer.alloc(0))));
  const bytes = Buffer.concat(await Promise.all(bodies));
  // A picture's name: the browser takes the bytes and lays nothing out.
  const file = `bench-floor-${name}.png`;
  writeFileSync(path.join(webRoot, file), bytes);
  return { url: server.url + file, bytes: bytes.length };
}

const views = [
  { name: 'login view ready', prepare: null, ready: loginReady },
  { name: 'shop view after auto-login', prepare: returning, ready: shopReady },
];
for (const v of views) {
  v.floor = await floorFor(v.name.split(' ')[0], v.prepare, v.ready);
  v.times = [];
  v.floorTimes = [];
}
for (let i = 0; i < runs; i++) {
  for (const v of views) {
    v.floorTimes.push(await once(null, v.floor.url, floorReady));
    v.times.push(await once(v.prepare, server.url, v.ready));
  }
}

await browser.close();
await server.stop();
const ms = (x) => x.toFixed(1).padStart(6) + ' ms';
console.log(`runs per figure: ${runs} (cold cache, 360 x 780, loopback, floor and view in turns)`);
for (const v of views) {
  const [p50, p99, f50, f99] = [pct(v.times, 50), pct(v.times, 99), pct(v.floorTimes, 50), pct(v.floorTimes, 99)];
  console.log(`${v.name}:`);
  console.log(`  floor (one static file, ${v.floor.bytes} bytes): p50 ${ms(f50)}  p99 ${ms(f99)}`);
  console.log(`  view:                               p50 ${ms(p50)} (${(p50 / f50).toFixed(2)} × floor)  p99 ${ms(p99)} (${(p99 / f99).toFixed(2)} × floor)`);
}
