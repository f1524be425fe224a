// Wakes the page when its wait is over while the tab is hidden, where the
// page's own timers are slowed to once a second or less (web/page.js).
'use strict';
let timer = null;
onmessage = (e) => {
  clearTimeout(timer);
  timer = e.data >= 0 ? setTimeout(() => postMessage(0), e.data) : null;
};
