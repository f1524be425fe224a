// script.html's frame: the blank canvas page's inline script, from a file.
const ctx = document.getElementById('c').getContext('2d');
const img = ctx.createImageData(380, 390);
img.data.fill(255);
ctx.putImageData(img, 0, 0);
window.firstFrameAt = performance.now();
