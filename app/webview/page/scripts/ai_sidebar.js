// The page object window.__vantorelAiSidebar: it reduces a platform page to its assistant chat
// panel, opens the chat panel when the app wants it open, keeps the dock button in step with
// the app, hands the conversation's links to the app, notices when the user closes the chat
// panel and reports the chat panel's state. The app writes the platform origin in below.
(function () {
  'use strict';
  var platformOrigin = __PLATFORM_ORIGIN__;
  if (window.top !== window || location.origin !== platformOrigin) return false;
  if (window.__vantorelAiSidebar) return true;

  var STYLE_ID = 'vantorel-ai-sidebar-style';
  var DOCK_TITLE = 'Overlay \u2014 float over the page';
  var UNDOCK_TITLE = 'Dock \u2014 push the page aside';
  var documentId = 'ai-sidebar-' + Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
  var enabled = false;
  var mobile = false;
  var wantOpen = false;
  var documentToken = '';
  var pendingTheme = '';
  var pendingDocked = null;
  var wasOpen = false;
  var hiding = false;
  var openAttempts = 0;
  var openTimer = null;
  var scheduled = false;
  var lastState = '';
  var style = null;
  var keptNodes = [];
  var hiddenNodes = [];
  var panelMarked = null;
  var dockMarked = null;
  var messagesMarked = null;

  var ROOT = 'html[data-vn-ai-sidebar="1"]';
  var CSS = [
    ROOT + ',' + ROOT + ' body{width:100%!important;height:100%!important;margin:0!important;padding:0!important;',
    'overflow:hidden!important;background:transparent!important;background-image:none!important;}',
    ROOT + ' body::before,' + ROOT + ' body::after{display:none!important;}',
    ROOT + ' [data-vn-ai-hidden="1"]{display:none!important;}',
    ROOT + ' #ai-chat-panel,' + ROOT + ' #ai-chat-panel.aichat-review-expanded{position:fixed!important;',
    'top:0!important;right:0!important;bottom:0!important;left:0!important;width:100%!important;',
    'height:100%!important;max-width:100%!important;max-height:100%!important;transform:none!important;',
    'visibility:visible!important;transition:none!important;border-left:0!important;box-shadow:none!important;',
    'z-index:2000!important;}',
    ROOT + ' #ai-chat-resizer{display:none!important;}',
    'html[data-vn-ai-sidebar="1"][data-vn-ai-mobile="1"] #ai-chat-dock{display:none!important;}',
    ROOT + ' .modal{right:0!important;z-index:2050!important;}',
    ROOT + ' .modal-backdrop{z-index:2040!important;}'
  ].join('');

  function allowedDocument() {
    if (location.origin !== platformOrigin) return false;
    return !/\/(login|logout|signin|sign-in|kiosk)(\/|-|\?|$)/i.test(location.pathname);
  }

  function findParts() {
    if (!allowedDocument() || document.readyState === 'loading') return null;
    var panel = document.getElementById('ai-chat-panel');
    var toggle = document.getElementById('ai-chat-toggle');
    var embeddable = document.documentElement.classList.contains('aichat-embed') ||
      (panel !== null && panel.getAttribute('data-embed') === '1');
    if (embeddable) {
      if (!panel || !toggle) return null;
    } else {
      var signedIn = false;
      var bars = document.querySelectorAll('nav.navbar');
      for (var i = 0; i < bars.length; i++) {
        if (bars[i].querySelector('#userDropdown') && bars[i].querySelector('#bellNotificationsDropdown')) {
          signedIn = true;
          break;
        }
      }
      if (!signedIn) return null;
    }
    return {
      signedIn: true,
      embeddable: embeddable,
      panel: panel,
      toggle: toggle,
      dock: document.getElementById('ai-chat-dock'),
      close: document.getElementById('ai-chat-close'),
      input: document.getElementById('ai-chat-input'),
      messages: document.getElementById('ai-chat-messages'),
      feedback: document.getElementById('feedbackModal')
    };
  }

  function isOpen(parts) {
    return !!(parts && parts.panel && parts.panel.classList.contains('open'));
  }

  function storedDocked() {
    try {
      return window.localStorage.getItem('aichat:docked') === '1';
    } catch (error) {
      return false;
    }
  }

  function rememberedDocked(parts) {
    if (isOpen(parts) && parts.dock) return parts.dock.classList.contains('active');
    if (typeof pendingDocked === 'boolean') return pendingDocked;
    return storedDocked();
  }

  function rememberedWidth() {
    try {
      var text = window.localStorage.getItem('aichat:width');
      if (text === null || !/^\s*[+-]?\d+\s*$/.test(text)) return null;
      var width = parseInt(text, 10);
      return isFinite(width) && width >= 340 && width <= 1100 ? width : null;
    } catch (error) {
      return null;
    }
  }

  function setDockTitle(parts, docked) {
    if (parts && parts.dock) parts.dock.title = docked ? DOCK_TITLE : UNDOCK_TITLE;
  }

  function buildMessage(parts) {
    var available = !!(parts && parts.panel && parts.toggle);
    var docked = available ? rememberedDocked(parts) : false;
    if (available) setDockTitle(parts, docked);
    return {
      version: 1,
      documentId: documentId,
      documentToken: documentToken,
      url: location.href,
      ready: !!parts,
      available: available,
      open: available && parts.panel.classList.contains('open'),
      docked: docked,
      savedWidth: rememberedWidth(),
      reviewExpanded: available && parts.panel.classList.contains('aichat-review-expanded'),
      agent: available ? (parts.panel.getAttribute('data-agent') || 'fleet') : ''
    };
  }

  function bridge() {
    var b = window.__vantorelBridge;
    return b && typeof b.callHandler === 'function' && b.available !== false ? b : null;
  }

  function callNative(name, payload) {
    var b = bridge();
    if (!b) return false;
    try {
      var answer = b.callHandler(name, payload);
      if (answer && typeof answer.catch === 'function') answer.catch(function () {});
    } catch (error) {
      // Ignored: the app may be gone.
    }
    return true;
  }

  function publish(force, parts) {
    var message = buildMessage(parts);
    var text = JSON.stringify(message);
    if (!force && text === lastState) return;
    if (!bridge()) return;
    lastState = text;
    callNative('aiSidebarChanged', message);
  }

  function ancestorsBelowBody(element, into) {
    for (var node = element; node && node !== document.body && node !== document.documentElement;
         node = node.parentElement) {
      if (into.indexOf(node) < 0) into.push(node);
    }
  }

  function unmarkHidden() {
    for (var i = 0; i < hiddenNodes.length; i++) hiddenNodes[i].removeAttribute('data-vn-ai-hidden');
    hiddenNodes = [];
    var marked = document.querySelectorAll('[data-vn-ai-hidden="1"]');
    for (var j = 0; j < marked.length; j++) marked[j].removeAttribute('data-vn-ai-hidden');
  }

  function isolate(parts) {
    var root = document.documentElement;
    if (!style || !style.isConnected) {
      style = document.getElementById(STYLE_ID);
      if (!style) {
        style = document.createElement('style');
        style.id = STYLE_ID;
        style.textContent = CSS;
        (document.head || root).appendChild(style);
      }
    }
    root.setAttribute('data-vn-ai-sidebar', '1');
    if (mobile) root.setAttribute('data-vn-ai-mobile', '1');
    else root.removeAttribute('data-vn-ai-mobile');
    if (parts.embeddable) {
      unmarkHidden();
      keptNodes = [];
      return;
    }
    var kept = [];
    ancestorsBelowBody(parts.panel, kept);
    if (parts.feedback) ancestorsBelowBody(parts.feedback, kept);
    var extra = document.querySelectorAll('.modal-backdrop, .modal.show');
    for (var i = 0; i < extra.length; i++) ancestorsBelowBody(extra[i], kept);
    unmarkHidden();
    keptNodes = kept;
    var levels = [document.body];
    for (var k = 0; k < kept.length; k++) {
      var node = kept[k];
      if (node === parts.panel || node === parts.feedback || node.classList.contains('modal-backdrop')) continue;
      levels.push(node);
    }
    for (var l = 0; l < levels.length; l++) {
      var children = levels[l] ? levels[l].children : [];
      for (var c = 0; c < children.length; c++) {
        var child = children[c];
        var tag = child.tagName;
        if (kept.indexOf(child) >= 0 || tag === 'SCRIPT' || tag === 'STYLE' || tag === 'LINK') continue;
        child.setAttribute('data-vn-ai-hidden', '1');
        hiddenNodes.push(child);
      }
    }
  }

  function clearIsolation() {
    var root = document.documentElement;
    root.removeAttribute('data-vn-ai-sidebar');
    root.removeAttribute('data-vn-ai-mobile');
    unmarkHidden();
    keptNodes = [];
  }

  function stopRetry() {
    if (openTimer !== null) {
      clearTimeout(openTimer);
      openTimer = null;
    }
  }

  function attachListeners(parts) {
    if (parts.dock && dockMarked !== parts.dock) {
      dockMarked = parts.dock;
      parts.dock.addEventListener('click', function () {
        setTimeout(function () { update(true); }, 0);
      });
    }
    if (parts.messages && messagesMarked !== parts.messages) {
      messagesMarked = parts.messages;
      parts.messages.addEventListener('click', function (event) {
        // Only a person's click is handed on; a scripted one meets the app's navigation rules.
        if (!enabled || !event.isTrusted || event.defaultPrevented) return;
        var link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
        if (!link) return;
        var href = link.getAttribute('href') || '';
        if (!href || href.charAt(0) === '#') return;
        var url;
        try {
          url = new URL(href, location.href);
        } catch (error) {
          return;
        }
        if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
        event.preventDefault();
        callNative('aiSidebarOpenLink', { documentId: documentId, documentToken: documentToken, url: url.href });
      });
    }
    if (parts.panel && panelMarked !== parts.panel) panelMarked = parts.panel;
  }

  function ensureOpen(parts) {
    if (!enabled || !wantOpen || !parts.panel || !parts.toggle) {
      stopRetry();
      return;
    }
    if (isOpen(parts)) {
      stopRetry();
      openAttempts = 0;
      return;
    }
    parts.toggle.click();
    if (isOpen(parts)) {
      stopRetry();
      openAttempts = 0;
    } else if (openAttempts < 25 && openTimer === null) {
      openAttempts++;
      openTimer = setTimeout(function () {
        openTimer = null;
        update(false);
      }, 100);
    }
  }

  function applyDocked(parts, docked) {
    if (parts.dock.classList.contains('active') !== docked) parts.dock.click();
    setDockTitle(parts, docked);
  }

  function update(force) {
    scheduled = false;
    var root = document.documentElement;
    // At document start the root element may not exist yet; the content-loaded event comes.
    if (!root) return;
    if (pendingTheme && root.getAttribute('data-theme') !== pendingTheme) root.setAttribute('data-theme', pendingTheme);
    var parts = findParts();
    if (!enabled || !parts) {
      stopRetry();
      if (!enabled) clearIsolation();
      publish(force, parts);
      return;
    }
    if (!parts.panel || !parts.toggle) {
      stopRetry();
      clearIsolation();
      publish(force, parts);
      return;
    }
    isolate(parts);
    attachListeners(parts);
    if (wasOpen && !isOpen(parts) && wantOpen && !hiding) {
      wantOpen = false;
      wasOpen = false;
      stopRetry();
      callNative('aiSidebarEvent', { type: 'close', documentId: documentId, documentToken: documentToken });
      publish(true, parts);
      return;
    }
    if (wantOpen && !isOpen(parts)) {
      ensureOpen(parts);
      parts = findParts() || parts;
    }
    if (isOpen(parts) && typeof pendingDocked === 'boolean' && parts.dock) {
      var docked = pendingDocked;
      pendingDocked = null;
      applyDocked(parts, docked);
    }
    wasOpen = isOpen(parts);
    publish(force, parts);
  }

  function schedule() {
    if (scheduled) return;
    scheduled = true;
    window.requestAnimationFrame(function () { update(false); });
  }

  function watch() {
    var observer = new MutationObserver(function (records) {
      for (var i = 0; i < records.length; i++) {
        var target = records[i].target;
        if (style && (target === style || style.contains(target))) continue;
        if (target === document.documentElement || target === document.body ||
            (target.matches && target.matches('#ai-chat-panel, #ai-chat-dock, #feedbackModal, .modal-backdrop'))) {
          schedule();
          return;
        }
        var nodes = [].concat(Array.prototype.slice.call(records[i].addedNodes),
                              Array.prototype.slice.call(records[i].removedNodes));
        for (var n = 0; n < nodes.length; n++) {
          if (nodes[n].matches && nodes[n].matches('#ai-chat-panel, #ai-chat-dock, #feedbackModal, .modal-backdrop')) {
            schedule();
            return;
          }
        }
      }
    });
    observer.observe(document, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['class', 'style', 'aria-hidden', 'data-theme']
    });
  }

  var api = {
    documentId: documentId,
    configure: function (options) {
      if (!options || typeof options !== 'object' || location.origin !== platformOrigin) return false;
      if (typeof options.documentToken === 'string') documentToken = options.documentToken.slice(0, 256);
      if (typeof options.enabled === 'boolean') enabled = options.enabled;
      if (typeof options.mobile === 'boolean') mobile = options.mobile;
      if (typeof options.theme === 'string' && options.theme) pendingTheme = options.theme;
      if (typeof options.wantOpen === 'boolean') {
        wantOpen = options.wantOpen;
        if (wantOpen) openAttempts = 0;
      }
      update(true);
      return true;
    },
    snapshot: function () {
      return buildMessage(findParts());
    },
    open: function () {
      if (!enabled) return false;
      wantOpen = true;
      openAttempts = 0;
      update(true);
      if (!mobile) {
        try {
          var input = document.getElementById('ai-chat-input');
          if (input) input.focus();
        } catch (error) {
          // Ignored.
        }
      }
      return true;
    },
    hide: function () {
      wantOpen = false;
      stopRetry();
      hiding = true;
      try {
        if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      } catch (error) {
        // Ignored.
      }
      hiding = false;
      return true;
    },
    setDocked: function (docked) {
      if (!enabled || typeof docked !== 'boolean') return false;
      try {
        window.localStorage.setItem('aichat:docked', docked ? '1' : '');
      } catch (error) {
        // Ignored.
      }
      var parts = findParts();
      if (isOpen(parts) && parts.dock) {
        pendingDocked = null;
        applyDocked(parts, docked);
      } else {
        pendingDocked = docked;
      }
      update(true);
      return true;
    },
    setWidth: function (width) {
      if (!enabled || typeof width !== 'number' || !isFinite(width)) return false;
      try {
        window.localStorage.setItem('aichat:width', String(Math.min(1100, Math.max(340, Math.round(width)))));
      } catch (error) {
        // Ignored.
      }
      return true;
    },
    setTheme: function (theme) {
      if (typeof theme !== 'string' || !theme) return false;
      pendingTheme = theme;
      document.documentElement.setAttribute('data-theme', theme);
      return true;
    }
  };
  Object.defineProperty(window, '__vantorelAiSidebar', { value: Object.freeze(api) });

  document.addEventListener('DOMContentLoaded', function () { update(true); });
  window.addEventListener('load', function () { update(true); });
  window.addEventListener('pageshow', function () { update(true); });
  window.addEventListener('vantorel-bridge-ready', function () { update(true); });
  watch();
  schedule();
  return true;
})();
