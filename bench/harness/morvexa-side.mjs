// Morvexa's side: a program folder as a user sets one up (the sample's config.ini with the
// bench browser, a command script and include scripts) and the real executable in it.
import fs from 'node:fs';
import path from 'node:path';

import { benchDir, chromiumBench, jobScripts, pagesDir, requestPages, stepCount } from './job.mjs';

const sampleDir = path.join(benchDir, '..', 'sample');

// The sample's settings with the values of the bench set in their sections.
export function benchConfig(sampleText, values) {
  const lines = sampleText.split(/\r?\n/);
  let section = '';
  const out = lines.map((line) => {
    const head = line.match(/^\s*\[([^\]]+)\]/);
    if (head) section = head[1];
    const pair = line.match(/^([A-Za-z0-9_]+)=/);
    const key = pair && `${section}.${pair[1]}`;
    return key && key in values ? `${pair[1]}=${values[key]}` : line;
  });
  return out.join('\n');
}

export function commandScript(origin, label) {
  const s = jobScripts(origin);
  const lines = [
    "# Morvexa's side of the benchmark (written by bench/harness for each run).",
    s.ready,
    `${origin}/bench.html`,
    "include 'bridge-bench.js'",
    'sleep 600000',
    s.steps.first,
  ];
  for (let i = 0; i < stepCount; i++) lines.push(s.steps.each);
  lines.push(s.steps.report);
  for (const p of requestPages(origin, label)) lines.push(s.mark(p.mark), p.url);
  lines.push(`${origin}/long.html`, "include 'capture-bench.js'", 'sleep 600000', s.mark('quit'));
  return lines.join('\n') + '\n';
}

// Writes the program folder; returns the executable to start.
export function stageMorvexa(folder, { executable, origin, port, label }) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(path.join(folder, 'include'), { recursive: true });
  const exe = path.join(folder, 'morvexa');
  fs.copyFileSync(executable, exe);
  fs.chmodSync(exe, 0o755);
  const config = benchConfig(fs.readFileSync(path.join(sampleDir, 'config.ini'), 'utf8'), {
    'Browser.ChromeExe': chromiumBench,
    'Browser.Port': String(port),
    'Browser.Timeout': '300000',
    'Browser.ShowBrowserWindow': '0',
    'Browser.DefaultSleep': '0',
    'Browser.SaveLog': '1',
    'Browser.Quit': '1',
  });
  fs.writeFileSync(path.join(folder, 'config.ini'), config);
  fs.writeFileSync(path.join(folder, 'cmd.txt'), commandScript(origin, label));
  for (const name of ['bridge-bench.js', 'capture-bench.js'])
    fs.copyFileSync(path.join(pagesDir, name), path.join(folder, 'include', name));
  return exe;
}
