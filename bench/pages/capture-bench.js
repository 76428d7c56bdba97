// Morvexa's captures of the long page: each is marked before the page asks for it, and
// the harness marks it done once its file is complete on disk (/await answers then).
void (async function () {
  await fetch('/mark/pdf');
  await window.external.SaveToPDF('long.pdf');
  await fetch('/await/pdf-done');
  await fetch('/mark/png');
  await window.external.SaveToPNG('long.png');
  await fetch('/await/png-done');
  window.excmd.stepDone();
})();
