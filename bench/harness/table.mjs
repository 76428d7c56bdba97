// The one table: median and range of each figure for both sides, their ratio and the goal.
import { figureRows } from './figures.mjs';

export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

function fmt(x) {
  if (x === undefined) return '—';
  if (x >= 100) return x.toFixed(0);
  if (x >= 10) return x.toFixed(1);
  if (x >= 1) return x.toFixed(2);
  return x.toFixed(3);
}

function cell(values) {
  if (!values.length) return '—';
  return `${fmt(median(values))} (${fmt(Math.min(...values))}–${fmt(Math.max(...values))})`;
}

function goalText(goal) {
  if (!goal) return '';
  return goal.ratio !== undefined ? `≤ ${goal.ratio.toFixed(1)}x` : `< ${goal.below} ms`;
}

function goalMet(goal, m, ratio) {
  if (!goal) return '';
  if (goal.ratio !== undefined) return ratio === undefined ? '—' : ratio <= goal.ratio ? 'met' : 'not met';
  return m === undefined ? '—' : m < goal.below ? 'met' : 'not met';
}

// figures: { morvexa: [per-round figures], anchor: [...] }
export function summary(figures) {
  return figureRows.map((row) => {
    const m = figures.morvexa.map((f) => f[row.key]).filter((x) => x !== undefined);
    const p = figures.anchor.map((f) => f[row.key]).filter((x) => x !== undefined);
    const mm = m.length ? median(m) : undefined;
    const pm = p.length ? median(p) : undefined;
    const ratio = mm !== undefined && pm ? mm / pm : undefined;
    return { ...row, m, p, ratio, met: goalMet(row.goal, mm, ratio) };
  });
}

export function formatTable(rows, rounds) {
  const lines = [
    `| figure (${rounds} round${rounds === 1 ? '' : 's'}; median (min–max)) | Morvexa | puppeteer-core | ratio | goal | |`,
    '|---|---|---|---|---|---|',
  ];
  for (const r of rows)
    lines.push(`| ${r.name}, ${r.unit} | ${cell(r.m)} | ${cell(r.p)} | ${r.ratio === undefined ? '—' : r.ratio.toFixed(2) + 'x'} | ${goalText(r.goal)} | ${r.met} |`);
  return lines.join('\n');
}
