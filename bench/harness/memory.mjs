// Peak memory of one side while it runs: the program's own peak resident set (VmHWM,
// kept by the kernel) and the peak of the browser's proportional set size summed over
// every process below the program, sampled every 50 ms.
import fs from 'node:fs';

function readKb(file, field) {
  try {
    const m = fs.readFileSync(file, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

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

export class MemorySampler {
  constructor(pid) {
    this.pid = pid;
    this.programKb = 0;
    this.browserKb = 0;
    this.seen = new Set();
    this.timer = setInterval(() => this.sample(), 50);
    this.sample();
  }

  sample() {
    const hwm = readKb(`/proc/${this.pid}/status`, 'VmHWM');
    if (hwm > this.programKb) this.programKb = hwm;
    let sum = 0;
    for (const p of descendants(this.pid)) {
      this.seen.add(p);
      sum += readKb(`/proc/${p}/smaps_rollup`, 'Pss');
    }
    if (sum > this.browserKb) this.browserKb = sum;
  }

  stop() {
    clearInterval(this.timer);
  }
}
