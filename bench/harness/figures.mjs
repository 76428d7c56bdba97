// The figures of one run, from its marks, its pages' reports and its process.

function mean(xs) {
  return xs && xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : undefined;
}

// Each figure: its name in the table, its unit, and the goal for Morvexa (a ratio to
// puppeteer-core, or an absolute bound).
export const figureRows = [
  { key: 'launch', name: 'launch to ready', unit: 'ms', goal: { ratio: 1.0 } },
  { key: 'evalRtt', name: 'JavaScript evaluation round trip', unit: 'ms', goal: { ratio: 0.8 } },
  { key: 'stepMean', name: 'mean cost of a JavaScript step', unit: 'ms', goal: { ratio: 0.8 } },
  { key: 'bridgeRtt', name: 'bridge call round trip', unit: 'ms', goal: { ratio: 0.8 } },
  { key: 'bigUp', name: '8 MiB string page → program', unit: 'ms', goal: { ratio: 0.8 } },
  { key: 'bigDown', name: '8 MiB string program → page', unit: 'ms', goal: { ratio: 0.8 } },
  { key: 'pdf', name: 'PDF of the long page', unit: 'ms', goal: { ratio: 1.0 } },
  { key: 'png', name: 'PNG of the long page', unit: 'ms', goal: { ratio: 1.0 } },
  { key: 'req1k', name: 'page of 1k requests', unit: 'ms', goal: { ratio: 1.0 } },
  { key: 'req10k', name: 'page of 10k requests', unit: 'ms', goal: { ratio: 1.0 } },
  { key: 'memProgram', name: 'peak memory of the program', unit: 'MiB', goal: { ratio: 0.5 } },
  { key: 'memBrowser', name: 'peak memory of the browser', unit: 'MiB', goal: { ratio: 1.0 } },
  { key: 'exit', name: 'Quit to exit', unit: 'ms', goal: { below: 200 } },
];

export function runFigures(result) {
  const { record, spawnAt, exit, memory } = result;
  const f = {};
  const ready = record.marks.get('ready');
  if (ready !== undefined) f.launch = ready - spawnAt;
  const steps = record.report('steps')?.t;
  if (steps && steps.length > 1) {
    f.stepMean = (steps[steps.length - 1] - steps[0]) / (steps.length - 1);
    const gaps = steps.slice(1).map((t, i) => t - steps[i]);
    f.slowSteps = gaps.filter((g) => g >= 8).length;
  }
  const bridge = record.report('bridge');
  if (bridge) {
    if (bridge.error) record.failures.push(`bridge: ${bridge.error}`);
    if (bridge.bigOk === false) record.failures.push('bridge: the 8 MiB string came back changed');
    f.bridgeRtt = mean(bridge.bridgeCalls);
    f.bigUp = bridge.bigUpMs;
    f.bigDown = bridge.bigDownMs;
  } else {
    record.failures.push('no bridge report');
  }
  const evaluation = record.report('eval');
  if (evaluation) f.evalRtt = mean(evaluation.calls);
  // puppeteer-core only: from its launch() call, past Node's start and the module's load.
  if (evaluation?.launchCallMs !== undefined) f.launchCall = evaluation.launchCallMs;
  f.pdf = record.between('pdf', 'pdf-done');
  f.png = record.between('png', 'png-done');
  f.req1k = record.between('req1k', 'req1k-done');
  f.req10k = record.between('req10k', 'req10k-done');
  const quit = record.marks.get('quit');
  if (quit !== undefined) f.exit = exit.at - quit;
  // Of that, the end of the browser's main thread (seen within a few ms); its process ends
  // once the kernel has released its memory, 30 to 45 ms later here.
  const browserEnded = record.between('quit', 'browser-ended');
  if (browserEnded !== undefined) f.browserEnd = Math.min(browserEnded, f.exit ?? browserEnded);
  f.memProgram = memory.programKb / 1024;
  f.memBrowser = memory.browserKb / 1024;
  for (const k of Object.keys(f)) if (f[k] === undefined) delete f[k];
  return f;
}
