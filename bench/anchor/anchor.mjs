// The other side of the benchmark: the same job as Morvexa's bench program folder, written
// as a puppeteer-core user would, on the same Chromium with the same launch flags. The
// harness starts it with its settings as one JSON argument and reads the figures from the
// marks and reports it sends to the page server.
import fs from 'node:fs';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

const cfg = JSON.parse(process.argv[2]);

async function mark(name) {
  await (await fetch(`${cfg.origin}/mark/${name}`)).arrayBuffer();
}

async function report(body) {
  await (await fetch(`${cfg.origin}/report`, { method: 'POST', body: JSON.stringify(body) })).arrayBuffer();
}

const tsvColumns = ['No', 'State', 'Method', 'Status', 'Type', 'Domain', 'URL', 'MIME', 'IP', 'Size'];

// Loads the page and, once it has loaded, writes the list of its requests as Morvexa's
// grid does (output/text.txt: UTF-8 with BOM, tab-separated, CRLF).
async function loadAndListRequests(page, url, file) {
  const rows = new Map();
  const row = (request) => {
    let r = rows.get(request.id);
    if (!r) {
      r = { no: rows.size + 1, method: request.method(), url: request.url(), type: request.resourceType() };
      rows.set(request.id, r);
    }
    return r;
  };
  const onRequest = (request) => {
    row(request).state = 'Request';
  };
  const onResponse = (response) => {
    const r = row(response.request());
    r.state = 'Response';
    r.status = response.status();
    r.mime = (response.headers()['content-type'] || '').split(';')[0];
    r.ip = response.remoteAddress().ip || '';
    r.size = response.headers()['content-length'] || '';
  };
  const onFinished = (request) => {
    row(request).state = 'Finished';
  };
  const onFailed = (request) => {
    row(request).state = `Failed: ${request.failure()?.errorText ?? ''}`;
  };
  page.on('request', onRequest);
  page.on('response', onResponse);
  page.on('requestfinished', onFinished);
  page.on('requestfailed', onFailed);
  try {
    await page.goto(url, { waitUntil: 'load', timeout: 300000 });
  } finally {
    page.off('request', onRequest);
    page.off('response', onResponse);
    page.off('requestfinished', onFinished);
    page.off('requestfailed', onFailed);
  }
  const lines = [tsvColumns.join('\t')];
  for (const r of rows.values()) {
    const type = r.type.charAt(0).toUpperCase() + r.type.slice(1);
    lines.push([r.no, r.state, r.method, r.status ?? '', type, new URL(r.url).hostname, r.url, r.mime ?? '', r.ip ?? '', r.size ?? ''].join('\t'));
  }
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, '\uFEFF' + lines.join('\r\n') + '\r\n');
}

// Timed here too, from the launch() call: the harness's figure starts with the process.
const launchStart = performance.now();
const browser = await puppeteer.launch({
  executablePath: cfg.executablePath,
  ignoreDefaultArgs: true,
  args: cfg.args,
  defaultViewport: null,
  protocolTimeout: 300000,
});
const [page] = await browser.pages();
await page.evaluate(cfg.readyScript);
const launchCallMs = performance.now() - launchStart;

// The bridge: three functions the page calls, kept in this process as Morvexa keeps its
// global variables.
const vars = new Map();
let stepDone = () => {};
await page.exposeFunction('benchSetGlobalVar', (key, value) => {
  vars.set(key, value);
  return 'true';
});
await page.exposeFunction('benchGetGlobalVar', (key) => vars.get(key) ?? '');
await page.exposeFunction('benchStepDone', () => {
  stepDone();
  return 'ok';
});

await page.goto(`${cfg.origin}/bench.html`);
const bridgeDone = new Promise((resolve) => {
  stepDone = resolve;
});
await page.evaluate(fs.readFileSync(cfg.bridgeScript, 'utf8'));
await bridgeDone;

// Script steps: one evaluation each, as a command script's JavaScript lines.
await page.evaluate(cfg.steps.first);
for (let i = 0; i < cfg.steps.count; i++) await page.evaluate(cfg.steps.each);
await page.evaluate(cfg.steps.report);

// The evaluation round trip, timed here.
for (let i = 0; i < cfg.evaluation.warmup; i++) await page.evaluate(cfg.evaluation.script);
const calls = [];
for (let i = 0; i < cfg.evaluation.calls; i++) {
  const a = performance.now();
  await page.evaluate(cfg.evaluation.script);
  calls.push(performance.now() - a);
}
await report({ kind: 'eval', calls, launchCallMs });

await page.setCacheEnabled(false);
for (const r of cfg.requestPages) {
  await mark(r.mark);
  await loadAndListRequests(page, r.url, path.join(cfg.folder, 'output', 'text.txt'));
}

await page.goto(`${cfg.origin}/long.html`);
await mark('pdf');
await page.pdf({
  path: path.join(cfg.folder, 'out', 'long.pdf'),
  ...cfg.pdf,
});
await mark('png');
await page.screenshot({ path: path.join(cfg.folder, 'out', 'long.png') });

await mark('quit');
await browser.close();
process.exit(0);
