// The page side of the bridge: window.external, window.excmd, window.__GV and
// window.__external_resolve. Every call to the program goes through the
// nativeHost binding as a JSON request and is settled by __external_resolve.
(function () {
  // The script runs twice in a document (registered for new documents, then installed
  // into the context): a second run keeps the calls in flight and window.external.
  if (typeof window.__external_resolve === 'function' &&
      window.__external_resolve.pending instanceof Map) {
    console.log('CDP external bridge installed (all methods wired)');
    return;
  }
  var pending = new Map();

  window.__GV = window.__GV || {};

  window.__external_resolve = function (id, ok, payload) {
    var entry = pending.get(id);
    if (!entry) {
      return;
    }
    pending.delete(id);
    if (ok) {
      entry.resolve(payload);
    } else {
      entry.reject(payload);
    }
  };
  Object.defineProperty(window.__external_resolve, 'pending', { value: pending });

  function text(x) {
    return x ? String(x) : '';
  }

  function plain(x) {
    return String(x);
  }

  function callNative(method, params) {
    var id = Math.random().toString(36).slice(2);
    var request = JSON.stringify({ id: id, method: method, params: params || {} });
    return new Promise(function (resolve, reject) {
      pending.set(id, { resolve: resolve, reject: reject });
      if (typeof window.nativeHost === 'function') {
        window.nativeHost(request);
      } else {
        pending.delete(id);
        console.log('NATIVE:' + request);
        reject({ error: 'nativeHost not available', method: method, id: id });
      }
    });
  }

  window.excmd = window.excmd || {};
  window.excmd.stepDone = function () {
    return callNative('StepDone', {});
  };
  window.excmd.stepFail = function (err) {
    return callNative('StepFail', { error: text(err) });
  };

  window.external = {
    SetGlobalVar: function (name, value) {
      var v = (value === null || value === undefined) ? '' : plain(value);
      window.__GV[name] = v;
      return callNative('SetGlobalVar', { key: plain(name), value: v });
    },
    GetGlobalVar: function (name) {
      return callNative('GetGlobalVar', { key: plain(name) });
    },
    GetGlobalVarSync: function (name) {
      var v = window.__GV[name];
      return (typeof v === 'string') ? v : '';
    },
    ExecuteNative: function (name) {
      return callNative('ExecuteNative', { key: plain(name) });
    },
    execScript: function (name) {
      return callNative('execScript', { key: plain(name) });
    },
    SaveToPDF: function (path) {
      return callNative('SaveToPDF', { path: text(path) });
    },
    SaveToPNG: function (path) {
      return callNative('SaveToPNG', { path: text(path) });
    },
    RunProgram: function (exe, arg) {
      return callNative('RunProgram', { exe: text(exe), args: text(arg) });
    },
    DownloadFile: function (url, path) {
      return callNative('DownloadFile', { url: text(url), path: text(path) });
    },
    Quit: function () {
      return callNative('Quit', {});
    },
    ShowDevTools: function () {
      return callNative('ShowDevTools', {});
    },
    GetPDFText: function () {
      return callNative('GetPDFText', {});
    },
    SavePDFText: function (path) {
      return callNative('SavePDFText', { path: text(path) });
    },
    OpenPDF: function (path) {
      return callNative('OpenPDF', { path: text(path) });
    },
    OpenPDF2: function (path1, path2) {
      return callNative('OpenPDF2', { path1: text(path1), path2: text(path2) });
    },
    PDFtoText: function (path1, path2) {
      return callNative('PDFtoText', { path1: text(path1), path2: text(path2) });
    },
    FendrelFile: function (path1, path2, promptName) {
      return callNative('FendrelFile', {
        path1: text(path1),
        path2: text(path2),
        promptName: promptName ? String(promptName) : 'prompt1.txt'
      });
    },
    CDP: function (method, params, sessionId) {
      return callNative('CDP', {
        cdpMethod: text(method),
        cdpParams: params || {},
        sessionId: text(sessionId)
      });
    },
    GetLocation: function () {
      return Promise.resolve(location.href);
    }
  };

  console.log('CDP external bridge installed (all methods wired)');
})();
