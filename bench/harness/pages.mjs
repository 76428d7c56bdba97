// The generated pages: a long text page for the captures and pages of N subresources.

// N images of distinct, uncacheable addresses: each one is a request of its own.
export function requestPage(n, tag) {
  const imgs = [];
  for (let i = 0; i < n; i++) imgs.push(`<img src="/r/${tag}/${i}.gif" width="1" height="1" alt="">`);
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${n} requests</title></head>
<body><p>${n} subresources</p>
${imgs.join('\n')}
</body></html>
`;
}

const words = ('Morvexa drives a Chromium browser over the DevTools Protocol: command scripts steer pages ' +
  'step by step, page scripts call native commands through a bridge, and pages are captured to PDF and PNG. ' +
  'コマンドスクリプトがページを一歩ずつ操作し、ページのスクリプトはブリッジを通じてネイティブの命令を呼び出します。').split(' ');

let longCache = null;

// About thirty printed pages of headings, paragraphs and tables, the same on every load.
export function longPage() {
  if (longCache) return longCache;
  const sections = [];
  for (let s = 1; s <= 40; s++) {
    const paras = [];
    for (let p = 0; p < 4; p++) {
      const text = [];
      for (let w = 0; w < 90; w++) text.push(words[(s * 7 + p * 13 + w) % words.length]);
      paras.push(`<p>${text.join(' ')}</p>`);
    }
    const rows = [];
    for (let r = 1; r <= 6; r++) rows.push(`<tr><td>${s}.${r}</td><td>${(s * 37 + r * 11) % 1000}</td><td>${words[(s + r) % words.length]}</td></tr>`);
    sections.push(`<h2>Section ${s}</h2>\n${paras.join('\n')}\n<table><tr><th>No</th><th>Value</th><th>Word</th></tr>${rows.join('')}</table>`);
  }
  longCache = `<!DOCTYPE html>
<html lang="ja"><head><meta charset="utf-8"><title>Long page</title>
<style>
  body { font-family: "Noto Sans CJK JP", sans-serif; margin: 40px; color: #2c333b; line-height: 1.5; }
  h2 { color: #4a535e; border-bottom: 2px solid #8798aa; }
  table { border-collapse: collapse; margin: 12px 0; }
  td, th { border: 1px solid #8798aa; padding: 4px 10px; }
  th { background: #e3e8ee; }
</style></head>
<body><h1>Long page</h1>
${sections.join('\n')}
</body></html>
`;
  return longCache;
}
