// The bridge figures, timed in the page with performance.now(): a small call's round trip
// and an 8 MiB string to the program and back. The same text runs on both sides: in
// Morvexa it is an include script and calls window.external; beside puppeteer-core it
// calls the functions the anchor exposed. It posts its figures to /report and ends its
// step.
void (async function () {
  var CALLS = 200;
  var WARMUP = 20;
  var morvexa = window.external && typeof window.external.GetGlobalVar === 'function' && window.excmd;
  var api = morvexa
    ? {
        set: function (k, v) { return window.external.SetGlobalVar(k, v); },
        get: function (k) { return window.external.GetGlobalVar(k); },
        done: function () { return window.excmd.stepDone(); }
      }
    : {
        set: function (k, v) { return window.benchSetGlobalVar(k, v); },
        get: function (k) { return window.benchGetGlobalVar(k); },
        done: function () { return window.benchStepDone(); }
      };
  var report = { kind: 'bridge' };
  try {
    await api.set('small', 'value');
    for (var i = 0; i < WARMUP; i++) await api.get('small');
    var calls = [];
    for (i = 0; i < CALLS; i++) {
      var a = performance.now();
      await api.get('small');
      calls.push(performance.now() - a);
    }
    report.bridgeCalls = calls;

    // 8 MiB of varied ASCII, which JSON carries unescaped on both sides.
    var big = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_'.repeat(131072);
    var t = performance.now();
    await api.set('big', big);
    report.bigUpMs = performance.now() - t;
    t = performance.now();
    var back = await api.get('big');
    report.bigDownMs = performance.now() - t;
    report.bigOk = back === big;
  } catch (e) {
    report.error = String((e && e.message) || JSON.stringify(e));
  }
  await fetch('/report', { method: 'POST', body: JSON.stringify(report) });
  api.done();
})();
