// The loopback page server both sides load their pages from, and the clock of the figures
// measured from outside: a side reports a moment by asking for /mark/NAME, and the server
// notes when the request arrived.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { longPage, requestPage } from './pages.mjs';

const pagesDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'pages');

// A 1x1 transparent GIF: the body of every subresource of the request pages.
const gif = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');

const noStore = { 'Cache-Control': 'no-store', 'Access-Control-Allow-Origin': '*' };

// What one run of one side reported: the moments it marked, the reports its pages posted,
// and the hooks that start watching when a mark arrives.
export class RunRecord {
  constructor(label) {
    this.label = label;
    this.marks = new Map();
    this.reports = [];
    this.hooks = new Map();
    this.waiters = new Map();
  }

  // Notes the first arrival of a mark, runs its hook and wakes whoever waits for it.
  mark(name, at = performance.now()) {
    if (this.marks.has(name)) return;
    this.marks.set(name, at);
    const hook = this.hooks.get(name);
    if (hook) hook(at);
    for (const wake of this.waiters.get(name) ?? []) wake(at);
    this.waiters.delete(name);
  }

  onMark(name, hook) {
    this.hooks.set(name, hook);
  }

  whenMarked(name) {
    if (this.marks.has(name)) return Promise.resolve(this.marks.get(name));
    return new Promise((resolve) => {
      const list = this.waiters.get(name) ?? [];
      list.push(resolve);
      this.waiters.set(name, list);
    });
  }

  between(from, to) {
    const a = this.marks.get(from);
    const b = this.marks.get(to);
    return a === undefined || b === undefined ? undefined : b - a;
  }

  report(kind) {
    return this.reports.find((r) => r.kind === kind);
  }
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

export class PageServer {
  constructor() {
    this.run = null;
    this.server = http.createServer((req, res) => this.handle(req, res));
    this.server.keepAliveTimeout = 30000;
  }

  // Listens on a free loopback port.
  listen() {
    return new Promise((resolve) => {
      this.server.listen(0, '127.0.0.1', () => {
        this.port = this.server.address().port;
        this.origin = `http://127.0.0.1:${this.port}`;
        resolve(this);
      });
    });
  }

  close() {
    this.server.closeAllConnections?.();
    return new Promise((resolve) => this.server.close(resolve));
  }

  async handle(req, res) {
    const url = new URL(req.url, 'http://127.0.0.1');
    const parts = url.pathname.split('/').filter(Boolean);
    try {
      if (parts[0] === 'mark' && parts[1]) {
        this.run?.mark(parts[1]);
        res.writeHead(204, noStore).end();
      } else if (parts[0] === 'await' && parts[1]) {
        // Long poll: answered once the mark has arrived (a file written, seen by the harness).
        if (this.run) await this.run.whenMarked(parts[1]);
        res.writeHead(204, noStore).end();
      } else if (parts[0] === 'report' && req.method === 'POST') {
        const body = await readBody(req);
        this.run?.reports.push(JSON.parse(body));
        res.writeHead(204, noStore).end();
      } else if (parts[0] === 'r') {
        res.writeHead(200, { ...noStore, 'Content-Type': 'image/gif', 'Content-Length': gif.length }).end(gif);
      } else if (url.pathname === '/req.html') {
        const n = Math.min(Number(url.searchParams.get('n')) || 0, 100000);
        this.sendHtml(res, requestPage(n, url.searchParams.get('tag') || 'x'));
      } else if (url.pathname === '/long.html') {
        this.sendHtml(res, longPage());
      } else if (url.pathname === '/bench.html') {
        this.sendHtml(res, fs.readFileSync(path.join(pagesDir, 'bench.html')));
      } else {
        res.writeHead(404, noStore).end();
      }
    } catch (e) {
      res.writeHead(500, noStore).end(String(e));
    }
  }

  sendHtml(res, body) {
    const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8');
    res.writeHead(200, { ...noStore, 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': bytes.length });
    res.end(bytes);
  }
}
