// One run of one side: starts its process, watches the files it writes, samples its
// memory, and gives back what it marked, reported and wrote when its process has ended.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { requestPages } from './job.mjs';
import { descendants, MemorySampler } from './memory.mjs';
import { RunRecord } from './server.mjs';
import { pdfComplete, pngComplete, requestListComplete, whenComplete } from './watch.mjs';

const runLimitMs = 600000;
const fileLimitMs = 300000;

function cmdline(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').split('\0').filter(Boolean);
  } catch {
    return [];
  }
}

function exeName(pid) {
  try {
    return path.basename(fs.readlinkSync(`/proc/${pid}/exe`));
  } catch {
    return '';
  }
}

// The browser's main process: the one below the program with the debugging port flag, once
// the wrappers (shell scripts) have handed over to the browser itself.
function browserProcess(rootPid) {
  for (const p of descendants(rootPid)) {
    if (!exeName(p).includes('chrom')) continue;
    const args = cmdline(p);
    // A script's command line starts with its interpreter; the browser's with itself.
    if (!path.basename(args[0] ?? '').includes('chrom') || !exeName(p).includes('chrom')) continue;
    if (args.some((a) => a.startsWith('--remote-debugging-port=')) && !args.some((a) => a.startsWith('--type=')))
      return { pid: p, args };
  }
  return null;
}

// Ended, or ended and not yet reaped.
function processEnded(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, 'latin1').replace(/^.*\) /s, '').startsWith('Z');
  } catch {
    return true;
  }
}

// The files each mark starts waiting for; their completion is marked by the harness.
function watchOutputs(record, folder, label, origin) {
  const watch = (startMark, file, test, doneMark) =>
    record.onMark(startMark, () => {
      whenComplete(file, test, fileLimitMs).then((r) => {
        if (r) record.mark(doneMark, r.at);
        else record.failures.push(`${path.basename(file)} not complete after ${startMark}`);
      });
    });
  for (const p of requestPages(origin, label))
    watch(p.mark, path.join(folder, 'output', 'text.txt'), requestListComplete(p.tag, p.n), `${p.mark}-done`);
  watch('pdf', path.join(folder, 'out', 'long.pdf'), pdfComplete, 'pdf-done');
  watch('png', path.join(folder, 'out', 'long.png'), pngComplete, 'png-done');
}

// Ends what a run left behind: browser processes that outlived the program.
function endLeftovers(pids) {
  for (const p of pids) {
    if (!cmdline(p).some((a) => a.includes('chrom'))) continue;
    try {
      process.kill(p, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

export async function runSide(server, { label, side, command, args, env, folder }) {
  const record = new RunRecord(label);
  record.failures = [];
  server.run = record;
  watchOutputs(record, folder, label, server.origin);

  const spawnAt = performance.now();
  const child = spawn(command, args, { cwd: folder, env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const keep = (chunk) => {
    output = (output + chunk.toString()).slice(-4000);
  };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const memory = new MemorySampler(child.pid);
  let browser = null;
  const flagsProbe = setInterval(() => {
    browser = browser ?? browserProcess(child.pid);
    if (browser) clearInterval(flagsProbe);
  }, 20);
  // From the last mark on, when the browser's main thread ends: the leader of its process
  // shows as a zombie (a 2 ms look).
  let browserWatch = null;
  record.onMark('quit', () => {
    browserWatch = setInterval(() => {
      if (browser && processEnded(browser.pid)) {
        record.mark('browser-ended');
        clearInterval(browserWatch);
      }
    }, 2);
  });

  const exit = await new Promise((resolve) => {
    const limit = setTimeout(() => {
      record.failures.push(`still running after ${runLimitMs / 1000} s: ended`);
      child.kill('SIGKILL');
    }, runLimitMs);
    child.on('exit', (code, signal) => {
      clearTimeout(limit);
      resolve({ at: performance.now(), code, signal });
    });
  });
  clearInterval(flagsProbe);
  clearInterval(browserWatch);
  // The browser ended within the last look: no later than the program.
  if (record.marks.has('quit') && browser && processEnded(browser.pid)) record.mark('browser-ended', exit.at);
  await memory.stop();
  endLeftovers(memory.seen);
  server.run = null;
  if (exit.code !== 0) record.failures.push(`exit code ${exit.code ?? exit.signal}`);
  return { side, label, record, spawnAt, exit, memory, browserArgs: browser?.args ?? null, output };
}
