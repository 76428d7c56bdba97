// Reads the page, keeps a value in the program, saves the page as PDF and PNG under
// out/ and reports the step as done.
void (async function () {
  var product = document.getElementById('product');
  var value = product ? product.textContent : document.title;
  await window.external.SetGlobalVar('sample_product', value);
  var kept = await window.external.GetGlobalVar('sample_product');
  console.log('sample: kept value = ' + kept + ', page text length = ' + document.body.innerText.length);
  await window.external.SaveToPDF('sample.pdf');
  await window.external.SaveToPNG('sample.png');
  window.excmd.stepDone();
})();
