// Peak memory of one side while it runs: the program's own peak resident set (VmHWM,
// kept by the kernel) and the peak of the browser's proportional set size summed over
// every process below the program, sampled every 50 ms. The sampling runs in a process of
// its own (memory-probe.mjs): a read of every browser process's smaps_rollup takes tens of
// milliseconds, which on the page server's event loop would stall the pages and marks.
import { fork } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

function children(pid) {
  const out = [];
  let tasks = [];
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return out;
  }
  for (const tid of tasks) {
    try {
      for (const c of fs.readFileSync(`/proc/${pid}/task/${tid}/children`, 'utf8').split(' '))
        if (c.trim()) out.push(Number(c));
    } catch {
      // the task ended meanwhile
    }
  }
  return out;
}

export function descendants(pid) {
  const all = [];
  const stack = children(pid);
  while (stack.length) {
    const p = stack.pop();
    all.push(p);
    stack.push(...children(p));
  }
  return all;
}

const probeScript = path.join(path.dirname(fileURLToPath(import.meta.url)), 'memory-probe.mjs');

export class MemorySampler {
  constructor(pid) {
    this.pid = pid;
    this.programKb = 0;
    this.browserKb = 0;
    this.seen = new Set();
    this.probe = fork(probeScript, [String(pid)], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
    this.result = new Promise((resolve) => {
      this.probe.on('message', resolve);
      this.probe.on('exit', () => resolve(null));
    });
  }

  // Ends the sampling and takes over its peaks and the processes it saw.
  async stop() {
    this.probe.send('stop');
    const r = await this.result;
    if (!r) return;
    this.programKb = r.programKb;
    this.browserKb = r.browserKb;
    this.seen = new Set(r.seen);
  }
}
