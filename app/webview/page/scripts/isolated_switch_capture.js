// Links that sign in as another user open that user's own session in the app instead of
// replacing the signed-in session of this page.
(function () {
  'use strict';
  if (window.__vantorelIsolatedSwitchCapture) return;
  window.__vantorelIsolatedSwitchCapture = true;

  function labelOf(link) {
    var data = link.dataset || {};
    if (data.userName) return String(data.userName);
    if (data.userEmail) return String(data.userEmail);
    var onclick = link.getAttribute('onclick') || '';
    var match = /Sign in as (.+?)\? You will/.exec(onclick);
    return match ? match[1] : '';
  }

  function send(payload, attempt) {
    var bridge = window.__vantorelBridge;
    if (bridge && bridge.available) {
      bridge.callHandler('openIsolatedUser', payload).catch(function () {});
      return;
    }
    if (attempt >= 100) return;
    setTimeout(function () { send(payload, attempt + 1); }, 50);
  }

  function capture(event) {
    var target = event.target;
    if (target && target.nodeType !== 1) target = target.parentElement;
    var link = target && target.closest ? target.closest('a[href]') : null;
    if (!link) return;
    var url;
    try {
      url = new URL(link.getAttribute('href'), location.href);
    } catch (error) {
      return;
    }
    if (url.origin !== location.origin || url.pathname !== '/super_user_switch_login/') return;
    event.preventDefault();
    event.stopImmediatePropagation();
    send({ url: url.href, label: labelOf(link) }, 1);
  }

  document.addEventListener('click', capture, true);
  document.addEventListener('auxclick', capture, true);
})();
