// Keeps the page for play offline: registers its service worker (sw.js, beside the page, so it
// serves whatever path the page is published under). After the page's load, so that the first
// visit's own files come first. Browsers offer service workers to secure pages only (https, or
// this machine); elsewhere the page plays as before, online.
'use strict';

if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(error =>
      console.warn('Snake: the page is not kept for offline play (' + error + ').'));
  });
}
