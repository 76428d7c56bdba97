// The evaluation round trip of a bare DevTools client: one WebSocket (the `ws` package that
// puppeteer-core itself uses), no library above it, the same browser, flags, page and request
// as both sides. It is the floor any client reaches on this machine, printed beside the table.
//   node bare-client.mjs '{"port":N,"profile":DIR,"url":URL,"calls":N,"warmup":N}'
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';

import { benchDir, browserFlags, chromiumBench } from './job.mjs';

const require = createRequire(path.join(benchDir, 'anchor', 'package.json'));
const WebSocket = require('ws');
const cfg = JSON.parse(process.argv[2]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = spawn(chromiumBench, browserFlags(cfg.port, cfg.profile), { stdio: 'ignore' });
const ended = new Promise((r) => browser.on('exit', r));
let version = null;
for (let i = 0; i < 200 && !version; i++) {
  try {
    version = await (await fetch(`http://127.0.0.1:${cfg.port}/json/version`)).json();
  } catch {
    await sleep(50);
  }
}
const ws = new WebSocket(version.webSocketDebuggerUrl, { perMessageDeflate: false });
await new Promise((resolve, reject) => ws.once('open', resolve).once('error', reject));
let id = 0;
const replies = new Map();
const events = [];
ws.on('message', (data) => {
  const m = JSON.parse(data);
  if (m.id && replies.has(m.id)) {
    replies.get(m.id)(m);
    replies.delete(m.id);
  } else if (m.method) {
    events.push(m.method);
  }
});
const send = (method, params = {}, sessionId) =>
  new Promise((resolve) => {
    replies.set(++id, resolve);
    ws.send(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }));
  });

const { result } = await send('Target.getTargets');
const page = result.targetInfos.find((t) => t.type === 'page');
const session = (await send('Target.attachToTarget', { targetId: page.targetId, flatten: true })).result.sessionId;
await send('Page.enable', {}, session);
await send('Runtime.enable', {}, session);
await send('Page.navigate', { url: cfg.url }, session);
while (!events.includes('Page.loadEventFired')) await sleep(10);

const request = { expression: '1', returnByValue: true, awaitPromise: true, userGesture: true };
for (let i = 0; i < cfg.warmup; i++) await send('Runtime.evaluate', request, session);
const calls = [];
for (let i = 0; i < cfg.calls; i++) {
  const t = performance.now();
  await send('Runtime.evaluate', request, session);
  calls.push(performance.now() - t);
}
ws.send(JSON.stringify({ id: ++id, method: 'Browser.close' }));
await Promise.race([ended, sleep(5000)]);
browser.kill('SIGKILL');
console.log(JSON.stringify({ kind: 'bare', calls }));
process.exit(0);
