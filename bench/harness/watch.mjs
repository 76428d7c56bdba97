// Waits until a file on disk is complete by its own test: woken by inotify on its folder,
// with a short poll beside it for writes the folder's events do not show.
import fs from 'node:fs';
import path from 'node:path';

export function whenComplete(file, isComplete, timeoutMs) {
  const dir = path.dirname(file);
  fs.mkdirSync(dir, { recursive: true });
  return new Promise((resolve) => {
    let last = '';
    let watcher = null;
    let poll = null;
    let timer = null;
    const finish = (value) => {
      watcher?.close();
      clearInterval(poll);
      clearTimeout(timer);
      resolve(value);
    };
    const check = () => {
      let st;
      try {
        st = fs.statSync(file);
      } catch {
        return;
      }
      const key = `${st.ino}:${st.size}:${st.mtimeMs}`;
      if (key === last) return;
      last = key;
      const at = performance.now();
      let bytes;
      try {
        bytes = fs.readFileSync(file);
      } catch {
        return;
      }
      if (isComplete(bytes)) finish({ at, bytes });
    };
    watcher = fs.watch(dir, check);
    poll = setInterval(check, 5);
    timer = setTimeout(() => finish(null), timeoutMs);
    check();
  });
}

// A PDF is complete once its end-of-file marker is written.
export function pdfComplete(bytes) {
  return bytes.length > 0 && bytes.subarray(-1024).includes('%%EOF');
}

// A PNG is complete once its IEND chunk is written.
export function pngComplete(bytes) {
  return bytes.length >= 12 && bytes.subarray(-8, -4).toString('latin1') === 'IEND';
}

// The request list is complete once it lists every subresource of its page.
export function requestListComplete(tag, n) {
  const needle = `/r/${tag}/`;
  return (bytes) => countRows(bytes, needle) >= n;
}

export function countRows(bytes, needle) {
  let count = 0;
  for (const line of bytes.toString('utf8').split('\n')) if (line.includes(needle)) count++;
  return count;
}
