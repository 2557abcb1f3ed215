// Starts the real waiter server (serve_waiter) and a headless Debian chromium for the browser
// tests and the page-load benchmark.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export function serverPath() {
  if (process.env.TOLKA_SERVE_WAITER) return process.env.TOLKA_SERVE_WAITER;
  const p = path.join(repoRoot, 'build/tests/serve_waiter');
  if (!existsSync(p)) throw new Error(`${p} is missing: build the target serve_waiter or set TOLKA_SERVE_WAITER`);
  return p;
}

// The server with its prepared database; `sql` and `row` reach that database while it serves.
export async function startServer() {
  const args = [];
  // TOLKA_WEB_SOURCE: another copy of the web app (a benchmark's before and after).
  if (process.env.TOLKA_TEMPLATE_DB || process.env.TOLKA_WEB_SOURCE) {
    args.push(process.env.TOLKA_TEMPLATE_DB || path.join(repoRoot, 'build/share/Tolka.template.db'),
      process.env.TOLKA_WEB_SOURCE || path.join(repoRoot, 'resources/waiter'));
  }
  const child = spawn(serverPath(), args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  let portResolve;
  const port = new Promise((resolve, reject) => {
    portResolve = resolve;
    child.once('exit', (code) => reject(new Error(`serve_waiter ended with ${code}`)));
  });
  lines.on('line', (line) => {
    if (line.startsWith('PORT ')) portResolve(Number(line.slice(5)));
    else if (waiting.length) waiting.shift()(line);
  });
  const ask = (text) => new Promise((resolve) => {
    waiting.push(resolve);
    child.stdin.write(text.replace(/\n/g, ' ') + '\n');
  });
  const p = await port;
  return {
    port: p,
    url: `http://127.0.0.1:${p}/`,
    async sql(statement) {
      const answer = await ask('SQL ' + statement);
      if (answer !== 'OK') throw new Error(`${statement}: ${answer}`);
    },
    async row(statement) {
      const answer = await ask('ROW ' + statement);
      const text = answer.slice(4);
      return text === '' ? null : text.split('|');
    },
    // Another writer holds the store until release().
    async hold() {
      const answer = await ask('HOLD');
      if (answer !== 'OK') throw new Error(`HOLD: ${answer}`);
    },
    async release() {
      const answer = await ask('RELEASE');
      if (answer !== 'OK') throw new Error(`RELEASE: ${answer}`);
    },
    // The folder the server serves its files from.
    async webRoot() {
      const answer = await ask('WEBROOT');
      if (!answer.startsWith('WEBROOT ')) throw new Error(`WEBROOT: ${answer}`);
      return answer.slice(8);
    },
    async cardPrices() {
      const answer = await ask('PRICES');
      const text = answer.slice(7);
      return text === '' ? [] : text.split(',').map(Number);
    },
    async stop() {
      child.stdin.end();
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
    },
  };
}

export const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// A phone-sized page in a browser with a fresh profile of its own.
export async function startBrowser(viewport = { width: 360, height: 780 }) {
  const profile = mkdtempSync(path.join(tmpdir(), 'waiter-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
    headless: true,
    viewport,
    deviceScaleFactor: 1,
    locale: 'fa-IR',
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
