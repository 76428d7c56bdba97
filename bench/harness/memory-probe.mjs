// The memory sampler's own process (memory.mjs): samples the program given as its argument
// every 50 ms until its parent sends "stop", then answers the peaks and the processes seen.
import fs from 'node:fs';

import { descendants } from './memory.mjs';

function readKb(file, field) {
  try {
    const m = fs.readFileSync(file, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

const pid = Number(process.argv[2]);
let programKb = 0;
let browserKb = 0;
const seen = new Set();

function sample() {
  const hwm = readKb(`/proc/${pid}/status`, 'VmHWM');
  if (hwm > programKb) programKb = hwm;
  let sum = 0;
  for (const p of descendants(pid)) {
    seen.add(p);
    sum += readKb(`/proc/${p}/smaps_rollup`, 'Pss');
  }
  if (sum > browserKb) browserKb = sum;
}

const timer = setInterval(sample, 50);
sample();
process.on('message', (m) => {
  if (m !== 'stop') return;
  clearInterval(timer);
  process.send({ programKb, browserKb, seen: [...seen] }, () => process.exit(0));
});
// The harness went away: nothing is left sampling.
process.on('disconnect', () => process.exit(0));
