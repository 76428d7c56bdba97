// The benchmark: Morvexa and puppeteer-core on the same Chromium, alternating rounds,
// one table at the end. Started by bench/run, which builds what it needs first.
//   node bench/harness/main.mjs --build DIR [--rounds N]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { benchDir, browserFlags, chromiumBench, evalCalls, evalWarmup, jobScripts, pagesDir, pdfOptions, requestPages, stepCount } from './job.mjs';
import { runFigures } from './figures.mjs';
import { stageMorvexa } from './morvexa-side.mjs';
import { runSide } from './run.mjs';
import { PageServer } from './server.mjs';
import { formatTable, median, summary } from './table.mjs';

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
}

const build = path.resolve(option('build', 'build-bench'));
const rounds = Math.max(1, Number(option('rounds', '3')));
const work = path.join(build, 'bench-work');
const resultsDir = path.join(build, 'bench-results');

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// The unattended program's environment: no display (Qt draws off screen), dialogs answered
// on standard error, and a runtime folder of its own, so its single-instance lock never
// meets another user's program on this machine.
function morvexaEnv(folder) {
  const runtime = path.join(folder, 'runtime');
  fs.mkdirSync(runtime, { recursive: true, mode: 0o700 });
  return { QT_QPA_PLATFORM: 'offscreen', MORVEXA_UNATTENDED: '1', XDG_RUNTIME_DIR: runtime };
}

async function runMorvexa(server, round) {
  const label = `m${round}`;
  const folder = path.join(work, `round${round}-morvexa`);
  const port = await freePort();
  const exe = stageMorvexa(folder, { executable: path.join(build, 'morvexa'), origin: server.origin, port, label });
  return runSide(server, { label, side: 'morvexa', command: exe, args: [], env: morvexaEnv(folder), folder });
}

async function runAnchor(server, round) {
  const label = `p${round}`;
  const folder = path.join(work, `round${round}-anchor`);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  const port = await freePort();
  const s = jobScripts(server.origin);
  const cfg = {
    origin: server.origin,
    executablePath: chromiumBench,
    args: browserFlags(port, path.join(folder, 'chrome_profile')),
    folder,
    readyScript: s.ready,
    bridgeScript: path.join(pagesDir, 'bridge-bench.js'),
    steps: { count: stepCount, ...s.steps },
    evaluation: { script: s.evaluation, calls: evalCalls, warmup: evalWarmup },
    requestPages: requestPages(server.origin, label),
    pdf: pdfOptions,
  };
  const anchor = path.join(benchDir, 'anchor', 'anchor.mjs');
  return runSide(server, { label, side: 'anchor', command: process.execPath, args: [anchor, JSON.stringify(cfg)], env: {}, folder });
}

// A fresh folder for one helper run of a round.
function freshFolder(round, name) {
  const folder = path.join(work, `round${round}-${name}`);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

// Runs a helper that prints its result as one JSON line last; null (and what it said) when
// it printed none.
async function runJsonChild(what, command, args, options) {
  const child = spawn(command, args, { ...options, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (c) => (out += c));
  child.stderr.on('data', (c) => (err = (err + c).slice(-2000)));
  const code = await new Promise((resolve) => child.on('exit', resolve));
  try {
    return JSON.parse(out.trim().split('\n').pop());
  } catch {
    console.error(`${what}: exit ${code}, no result\n${err}`);
    return null;
  }
}

const meanOf = (calls) => calls.reduce((a, b) => a + b, 0) / calls.length;

// The evaluation round trip timed inside the program, by the bench binary built on the
// program's own session classes (built with -DMORVEXA_BENCH=ON).
async function runEvalBench(server, round) {
  const exe = path.join(build, 'bench', 'morvexa-evalbench');
  if (!fs.existsSync(exe)) return null;
  const folder = freshFolder(round, 'evalbench');
  const args = ['--browser', chromiumBench, '--port', String(await freePort()), '--profile', path.join(folder, 'chrome_profile'),
    '--url', `${server.origin}/bench.html`, '--script', jobScripts(server.origin).evaluation,
    '--calls', String(evalCalls), '--warmup', String(evalWarmup)];
  const r = await runJsonChild(`evalbench round ${round}`, exe, args, { cwd: folder, env: { ...process.env, ...morvexaEnv(folder) } });
  return r ? meanOf(r.calls) : null;
}

// The same evaluation by a bare WebSocket client (harness/bare-client.mjs): the floor of the
// figure on this machine, printed below the table.
async function runBareClient(server, round) {
  const folder = freshFolder(round, 'bare');
  const cfg = { port: await freePort(), profile: path.join(folder, 'chrome_profile'), url: `${server.origin}/bench.html`, calls: evalCalls, warmup: evalWarmup };
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), 'bare-client.mjs');
  const r = await runJsonChild(`bare client round ${round}`, process.execPath, [script, JSON.stringify(cfg)], { cwd: folder });
  return r ? meanOf(r.calls) : null;
}

// Both command lines with the values that differ by nature (port, profile) set aside.
function flagList(args) {
  return (args ?? []).slice(1).map((a) => a.replace(/^(--remote-debugging-port=|--user-data-dir=).*/, '$1…'));
}

function pngSize(file) {
  try {
    const b = fs.readFileSync(file);
    return `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}`;
  } catch {
    return 'none';
  }
}

function fileSize(file) {
  try {
    return fs.statSync(file).size;
  } catch {
    return 0;
  }
}

// Both sides captured the same thing: the same PNG viewport, PDFs of the same size.
function sameOutputs(round) {
  const out = (side, name) => path.join(work, `round${round}-${side}`, 'out', name);
  const notes = [];
  const pm = pngSize(out('morvexa', 'long.png'));
  const pp = pngSize(out('anchor', 'long.png'));
  if (pm !== pp) notes.push(`round ${round}: the PNGs differ in size: Morvexa ${pm}, puppeteer-core ${pp}`);
  const dm = fileSize(out('morvexa', 'long.pdf'));
  const dp = fileSize(out('anchor', 'long.pdf'));
  if (Math.abs(dm - dp) > 0.02 * Math.max(dm, dp)) notes.push(`round ${round}: the PDFs differ: Morvexa ${dm} bytes, puppeteer-core ${dp} bytes`);
  return notes;
}

function machine() {
  const cpu = os.cpus()[0]?.model ?? 'unknown CPU';
  return `${cpu}, ${os.cpus().length} cores, ${(os.totalmem() / 2 ** 30).toFixed(0)} GiB, ${os.type()} ${os.release()}`;
}

async function main() {
  const server = await new PageServer().listen();
  const figures = { morvexa: [], anchor: [] };
  const notes = [];
  const raw = [];
  const bareRtt = [];
  for (let round = 1; round <= rounds; round++) {
    const order = round % 2 ? ['morvexa', 'anchor'] : ['anchor', 'morvexa'];
    const byside = {};
    for (const side of order) {
      const result = side === 'morvexa' ? await runMorvexa(server, round) : await runAnchor(server, round);
      const f = runFigures(result);
      if (side === 'morvexa') {
        const evaluation = await runEvalBench(server, round);
        if (evaluation !== null) f.evalRtt = evaluation;
        const bare = await runBareClient(server, round);
        if (bare !== null) bareRtt.push(bare);
      }
      figures[side].push(f);
      byside[side] = result;
      for (const failure of result.record.failures) notes.push(`round ${round}, ${side}: ${failure}`);
      if (result.record.failures.length) notes.push(`round ${round}, ${side} output: ${result.output.trim().split('\n').slice(-5).join(' | ')}`);
      raw.push({ round, side, figures: f, marks: Object.fromEntries(result.record.marks), failures: result.record.failures });
      console.error(`round ${round} ${side}: ${Object.entries(f).map(([k, v]) => `${k}=${v.toFixed(1)}`).join(' ')}`);
    }
    notes.push(...sameOutputs(round));
    const m = flagList(byside.morvexa.browserArgs);
    const p = flagList(byside.anchor.browserArgs);
    if (m.join(' ') !== p.join(' ')) notes.push(`round ${round}: the browsers' flags differ:\n  Morvexa: ${m.join(' ')}\n  puppeteer-core: ${p.join(' ')}`);
  }
  await server.close();

  const chromium = await new Promise((resolve) => {
    const c = spawn(chromiumBench, ['--version'], { stdio: ['ignore', 'pipe', 'ignore'] });
    let v = '';
    c.stdout.on('data', (d) => (v += d));
    c.on('exit', () => resolve(v.trim()));
  });
  const pptr = JSON.parse(fs.readFileSync(path.join(benchDir, 'anchor', 'node_modules', 'puppeteer-core', 'package.json'), 'utf8')).version;
  const rows = summary(figures);
  const slow = figures.morvexa.map((f) => f.slowSteps).filter((x) => x !== undefined);
  const header = [
    `Date: ${new Date().toISOString().replace('T', ' ').slice(0, 16)} UTC`,
    `Machine: ${machine()}`,
    `Browser: ${chromium}; puppeteer-core ${pptr}; Node ${process.version}`,
  ];
  console.log(header.join('\n') + '\n');
  console.log(formatTable(rows, rounds));
  const launchCall = figures.anchor.map((f) => f.launchCall).filter((x) => x !== undefined);
  if (launchCall.length) console.log(`\npuppeteer-core from its launch() call to ready (without Node's start and the module's load): median ${launchCall.length ? median(launchCall).toFixed(0) : '—'} ms`);
  const browserEnd = (side) => figures[side].map((f) => f.browserEnd).filter((x) => x !== undefined);
  if (browserEnd('morvexa').length && browserEnd('anchor').length)
    console.log(`\nQuit to exit, of which until the browser's main thread had ended: median ${median(browserEnd('morvexa')).toFixed(0)} ms (Morvexa), ${median(browserEnd('anchor')).toFixed(0)} ms (puppeteer-core)`);
  const anchorRtt = figures.anchor.map((f) => f.evalRtt).filter((x) => x !== undefined);
  if (bareRtt.length && anchorRtt.length)
    console.log(`\nThe evaluation round trip of a bare WebSocket client on the same browser and page: median ${median(bareRtt).toFixed(3)} ms (${(median(bareRtt) / median(anchorRtt)).toFixed(2)}x puppeteer-core's)`);
  if (slow.length) console.log(`\nMorvexa steps of 8 ms or more, per round: ${slow.join(', ')} of ${stepCount - 1}`);
  if (notes.length) console.log('\nNotes:\n' + notes.map((n) => `- ${n}`).join('\n'));
  fs.mkdirSync(resultsDir, { recursive: true });
  const file = path.join(resultsDir, `${new Date().toISOString().replace(/[:.]/g, '-')}.json`);
  fs.writeFileSync(file, JSON.stringify({ header, rows, raw, bareRtt, notes }, null, 2));
  console.log(`\nRaw figures: ${file}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
