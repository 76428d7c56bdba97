// The job both sides run, step by step, and the browser flags both launch with.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const benchDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const chromiumBench = path.join(benchDir, 'chromium-bench');
export const pagesDir = path.join(benchDir, 'pages');

export const stepCount = 500;
export const evalCalls = 200;
export const evalWarmup = 20;

// Morvexa's own launch flags (browser/BrowserLaunch.cpp), given to puppeteer-core in place
// of its defaults, so both browsers run with the same list; the harness checks the two
// command lines against each other after every round.
export function browserFlags(port, profileDir) {
  const flags = [`--remote-debugging-port=${port}`, '--headless', `--user-data-dir=${profileDir}`];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  flags.push('--disable-backgrounding-occluded-windows', '--disable-renderer-backgrounding', '--new-window', 'about:blank');
  return flags;
}

// Scripts the page evaluates: the same text on both sides.
export function jobScripts(origin) {
  const done = '.then(function(){return 0})';
  return {
    ready: `fetch('${origin}/mark/ready',{mode:'no-cors'})${done}`,
    steps: {
      first: 'window.__st = []',
      each: 'window.__st.push(performance.now())',
      report: `fetch('/report',{method:'POST',body:JSON.stringify({kind:'steps',t:window.__st})})${done}`,
    },
    mark: (name) => `fetch('/mark/${name}')${done}`,
    evaluation: '1',
  };
}

// The two request pages; each run has its own tags, so no earlier list can pass for one.
export function requestPages(origin, label) {
  return [
    { mark: 'req1k', n: 1000, tag: `${label}-1k` },
    { mark: 'req10k', n: 10000, tag: `${label}-10k` },
  ].map((p) => ({ ...p, url: `${origin}/req.html?n=${p.n}&tag=${p.tag}` }));
}

// The paper Morvexa prints on (Page.printToPDF with its defaults: US Letter, 1 cm margins)
// with backgrounds, as puppeteer-core's options.
export const pdfOptions = {
  format: 'letter',
  printBackground: true,
  margin: { top: '1cm', bottom: '1cm', left: '1cm', right: '1cm' },
};
