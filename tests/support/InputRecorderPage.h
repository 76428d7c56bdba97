#pragma once
// A test page that records the input it receives: every key, input, mouse and click event
// (isTrusted, key, code, keyCode, the modifiers, the point) in window.__events, and the text
// of its text field. window.__field() gives the field's text, window.__fieldOnceItIs(text)
// waits for it.
inline const char* const kInputRecorderPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>input recorder</title>
<style>body{margin:0} #field{position:absolute;left:0;top:0;width:400px;height:200px}</style>
</head><body><textarea id="field"></textarea>
<script>
window.__events = [];
function record(e) {
  window.__events.push({type: e.type, isTrusted: e.isTrusted, key: e.key, code: e.code,
    keyCode: e.keyCode, shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey, meta: e.metaKey,
    x: e.clientX, y: e.clientY, data: e.data});
}
['keydown', 'keyup', 'input', 'mousedown', 'mouseup', 'click'].forEach(function (t) {
  document.addEventListener(t, record, true);
});
window.__field = function () { return document.getElementById('field').value; };
// The field's text once it is the given one (an insert is sent without a reply, so its
// input may come after a later evaluation), woken by the field's input events; after 5 s
// whatever it is then.
window.__fieldOnceItIs = function (text) {
  var field = document.getElementById('field');
  return new Promise(function (resolve) {
    if (field.value === text) return resolve(field.value);
    var done = function () { field.removeEventListener('input', check); resolve(field.value); };
    var check = function () { if (field.value === text) done(); };
    field.addEventListener('input', check);
    setTimeout(done, 5000);
  });
};
</script></body></html>
)HTML";
