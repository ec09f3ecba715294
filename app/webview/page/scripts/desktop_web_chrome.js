// The page object window.__vantorelDesktopChrome: it finds the platform page's own top bar
// (account menu, notification bell, app switcher, assistant toggle), reports what it offers
// to the app, hides the bar while the app draws its own header, and performs the header's
// actions on the page's own controls. The platform origin is written in as __ORIGIN__.
(function () {
  'use strict';
  var ORIGIN = __ORIGIN__;
  if (window.top !== window || location.origin !== ORIGIN) return false;
  if (window.__vantorelDesktopChrome) return true;

  var ACTIONS = ['ai', 'notifications', 'account', 'navigation', 'feedback'];
  var STYLE_ID = 'vantorel-desktop-web-chrome-style';
  var documentId = 'desktop-' + Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
  var options = { enabled: false, active: false, hideSidebar: false, documentToken: '' };
  var lastMessage = null;
  var lastLayout = null;
  var currentBar = null;
  var frameQueued = false;

  var CSS = [
    'nav.navbar[data-vn-desktop-chrome="1"]{height:0!important;min-height:0!important;padding:0!important;',
    'margin:0!important;border:0!important;overflow:visible!important;visibility:hidden!important;}',
    'nav.navbar[data-vn-desktop-chrome="1"] [data-vn-desktop-menu="1"].show{visibility:visible!important;',
    'position:fixed!important;top:8px!important;right:12px!important;left:auto!important;bottom:auto!important;',
    'transform:none!important;width:320px!important;max-width:calc(100vw - 24px)!important;',
    'max-height:calc(100vh - 24px)!important;overflow:auto!important;z-index:1035!important;}',
    'nav.navbar[data-vn-desktop-chrome="1"] .nav-notifications-menu[data-vn-desktop-menu="1"].show{width:400px!important;}',
    '[data-vn-desktop-nav-layout="1"]{display:none!important;}',
    'html[data-vn-desktop-sidebar="1"] .vn-sb,html[data-vn-desktop-sidebar="1"] .vn-sb-backdrop,',
    'html[data-vn-desktop-sidebar="1"] .sidebar-backdrop,html[data-vn-desktop-sidebar="1"] #vn_mobile_drawer,',
    'html[data-vn-desktop-sidebar="1"] .vn-mob,html[data-vn-desktop-sidebar="1"] .vn-mob-toggle,',
    'html[data-vn-desktop-sidebar="1"] [data-vn-drawer-toggle]{display:none!important;}',
    'html[data-vn-desktop-sidebar="1"][data-nav="sidebar"] body,html[data-vn-desktop-sidebar="1"][data-nav="sidebar"] main{',
    'padding-left:0!important;margin-left:0!important;--vn-sb-width:0px!important;}',
    'html[data-vn-desktop-map="1"],html[data-vn-desktop-map="1"] body{height:100%!important;overflow:hidden!important;}',
    'html[data-vn-desktop-map="1"] .page.map-page{height:100vh!important;}',
    '[data-vn-desktop-navigation="1"]{display:block!important;visibility:visible!important;position:fixed!important;',
    'top:8px!important;right:12px!important;left:auto!important;width:300px!important;',
    'max-width:calc(100vw - 24px)!important;max-height:calc(100vh - 24px)!important;overflow-y:auto!important;',
    'z-index:1035!important;margin:0!important;padding:8px 0!important;border-radius:8px;',
    'box-shadow:0 8px 24px rgba(0,0,0,.25);background:#fff!important;color:#1c2430!important;}',
    '[data-vn-desktop-navigation="1"] a,[data-vn-desktop-navigation="1"] button,[data-vn-desktop-navigation="1"] .nav-item{',
    'display:block!important;width:100%;text-align:left;padding:6px 14px;color:inherit!important;}',
    'html[data-theme="dark"] [data-vn-desktop-navigation="1"]{background:#2b2f36!important;color:#eef1f5!important;}',
    'html[data-theme="glass"] [data-vn-desktop-navigation="1"]{background:rgba(16,22,31,.94)!important;',
    'color:#f4f7fb!important;-webkit-backdrop-filter:blur(18px);backdrop-filter:blur(18px);}'
  ].join('');

  function allowedDocument() {
    if (location.origin !== ORIGIN) return false;
    if (/\/(login|logout|sign-in|signin|kiosk)(\/|-|\?|$)/i.test(location.pathname)) return false;
    return !document.querySelector('.page.map-page.print_page_style');
  }

  function menuOf(toggle) {
    var dropdown = toggle.closest('.dropdown');
    return dropdown ? dropdown.querySelector('.dropdown-menu') : null;
  }

  function bound(element) {
    return element && element.getAttribute('data-vn-dropdown') === '1';
  }

  function findParts() {
    if (!allowedDocument() || document.readyState === 'loading') return null;
    var account = document.getElementById('userDropdown');
    var bell = document.getElementById('bellNotificationsDropdown');
    if (!account || !bell) return null;
    var bar = account.closest('nav.navbar');
    if (!bar || bell.closest('nav.navbar') !== bar || !bound(account) || !bound(bell)) return null;
    var accountMenu = menuOf(account);
    var bellMenu = menuOf(bell);
    if (!accountMenu || !bellMenu) return null;
    var parts = { bar: bar, account: account, accountMenu: accountMenu, bell: bell, bellMenu: bellMenu };
    parts.ai = document.getElementById('ai-chat-panel') ? bar.querySelector('#ai-chat-toggle') : null;
    parts.feedback = null;
    if (document.getElementById('feedbackModal')) {
      parts.feedback = accountMenu.querySelector(
        '[data-bs-target="#feedbackModal"],[data-target="#feedbackModal"],a[href="#feedbackModal"]');
    }
    var switcher = document.getElementById('appSwitcherDropdown');
    parts.switcherMenu = bound(switcher) ? menuOf(switcher) : null;
    parts.switcher = parts.switcherMenu ? switcher : null;
    parts.links = document.getElementById('navbarNav');
    return parts;
  }

  function sidebarVisible() {
    var sidebar = document.querySelector('.vn-sb');
    if (!sidebar) return false;
    var style = getComputedStyle(sidebar);
    return style.display !== 'none' && style.visibility !== 'hidden' && sidebar.getClientRects().length > 0;
  }

  function linkItems(parts) {
    return parts.links ? parts.links.querySelectorAll('a[href]:not([data-vn-desktop-apps])') : [];
  }

  function hasNavigation(parts) {
    if (!parts) return false;
    if (options.hideSidebar && options.enabled) return false;
    if (sidebarVisible()) return false;
    return !!parts.switcher || linkItems(parts).length > 0;
  }

  function setAttribute(element, name, on) {
    if (!element) return;
    if (on) {
      if (element.getAttribute(name) !== '1') element.setAttribute(name, '1');
    } else if (element.hasAttribute(name)) {
      element.removeAttribute(name);
    }
  }

  function navigationOpen(parts) {
    return !!(parts && parts.links && parts.links.getAttribute('data-vn-desktop-navigation') === '1');
  }

  function closeNavigation() {
    var links = document.getElementById('navbarNav');
    setAttribute(links, 'data-vn-desktop-navigation', false);
  }

  function closeMenus() {
    closeNavigation();
    var bar = currentBar || (findParts() || {}).bar;
    if (!bar) return;
    bar.querySelectorAll('[data-vn-dropdown="1"][aria-expanded="true"]').forEach(function (toggle) {
      toggle.click();
    });
  }

  function closeAiDrawer() {
    var panel = document.getElementById('ai-chat-panel');
    if (panel && panel.classList.contains('open')) {
      var close = document.getElementById('ai-chat-close');
      if (close) close.click();
    }
  }

  function undo(bar) {
    if (bar) {
      setAttribute(bar, 'data-vn-desktop-chrome', false);
      bar.querySelectorAll('[data-vn-desktop-menu]').forEach(function (menu) {
        menu.removeAttribute('data-vn-desktop-menu');
      });
    }
    document.querySelectorAll('[data-vn-desktop-apps]').forEach(function (button) {
      var item = button.closest('li[data-vn-desktop-apps-item]');
      (item || button).remove();
    });
    document.querySelectorAll('[data-vn-desktop-nav-layout]').forEach(function (element) {
      element.removeAttribute('data-vn-desktop-nav-layout');
    });
    closeNavigation();
    setAttribute(document.documentElement, 'data-vn-desktop-sidebar', false);
    setAttribute(document.documentElement, 'data-vn-desktop-map', false);
  }

  function addStyle() {
    if (document.getElementById(STYLE_ID)) return;
    var style = document.createElement('style');
    style.id = STYLE_ID;
    style.textContent = CSS;
    (document.head || document.documentElement).appendChild(style);
  }

  function addAllAppsButton(parts) {
    if (!parts.links || !parts.switcher || parts.links.querySelector('[data-vn-desktop-apps]')) return;
    var item = document.createElement('li');
    item.className = 'nav-item';
    item.setAttribute('data-vn-desktop-apps-item', '1');
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'nav-link';
    button.textContent = 'All apps\u2026';
    button.setAttribute('data-vn-desktop-apps', '1');
    button.addEventListener('click', function (event) {
      event.preventDefault();
      closeMenus();
      var switcher = document.getElementById('appSwitcherDropdown');
      if (switcher) switcher.click();
    });
    item.appendChild(button);
    parts.links.insertBefore(item, parts.links.firstChild);
  }

  function apply(parts) {
    addStyle();
    [parts.accountMenu, parts.bellMenu, parts.switcherMenu].forEach(function (menu) {
      setAttribute(menu, 'data-vn-desktop-menu', true);
    });
    addAllAppsButton(parts);
    document.querySelectorAll('.nav-layout-row,.app-switcher-navlayout,.vn-sb [data-nav-layout="top"]')
      .forEach(function (element) { setAttribute(element, 'data-vn-desktop-nav-layout', true); });
    setAttribute(parts.bar, 'data-vn-desktop-chrome', true);
    setAttribute(document.documentElement, 'data-vn-desktop-sidebar', options.hideSidebar);
    var mapPage = /^\/map\/?$/.test(location.pathname) && document.querySelector('.page.map-page #the_map_interface');
    setAttribute(document.documentElement, 'data-vn-desktop-map', !!mapPage);
    if (!options.active || !hasNavigation(parts)) closeNavigation();
  }

/*__PAGE_COLOURS__*/

  function topColour(parts) {
    var bar = parts ? parts.bar : document.querySelector('nav.navbar');
    var colour = backgroundOf(bar) || backgroundOf(document.body) || backgroundOf(document.documentElement);
    if (colour) return colour;
    var theme = document.documentElement ? document.documentElement.getAttribute('data-theme') : '';
    return theme === 'dark' || theme === 'glass' ? 'rgb(0, 0, 0)' : 'rgb(255, 255, 255)';
  }

  function shown(element) {
    if (!element || element.hidden) return false;
    return getComputedStyle(element).display !== 'none' && element.getClientRects().length > 0;
  }

  function notificationCount() {
    var badge = document.getElementById('nav-notifications-badge');
    if (!shown(badge)) return 0;
    var text = (badge.textContent || '').trim();
    var capped = /\+$/.test(text);
    var number = Number(capped ? text.slice(0, -1) : text);
    if (!isFinite(number)) number = 0;
    return Math.max(0, Math.min(9999, Math.floor(number) + (capped ? 1 : 0)));
  }

  function textOf(element) {
    return element ? (element.textContent || '').replace(/\s+/g, ' ').trim() : '';
  }

  function usable(option) {
    if (option.disabled || option.hidden) return false;
    var group = option.parentElement;
    return !(group && group.tagName === 'OPTGROUP' && (group.disabled || group.hidden));
  }

  function clientChoice(parts) {
    var select = parts.accountMenu.querySelector('#client-selector-dropdown');
    if (!select || select.disabled) return { hasClients: false, label: '' };
    var options = Array.prototype.filter.call(select.options, usable);
    if (!options.length) return { hasClients: false, label: '' };
    var chosen = options.filter(function (option) { return option.selected; })[0]
      || options.filter(function (option) { return option.defaultSelected; })[0] || options[0];
    return { hasClients: true, label: textOf(chosen) };
  }

  function menuLinksTo(parts, path) {
    return Array.prototype.some.call(parts.accountMenu.querySelectorAll('a[href]'), function (link) {
      try {
        var url = new URL(link.getAttribute('href'), location.href);
        return url.origin === ORIGIN && url.pathname === path;
      } catch (error) {
        return false;
      }
    });
  }

  function activeMenu(parts) {
    if (!parts) return '';
    if (parts.accountMenu.classList.contains('show')) return 'account';
    if (parts.bellMenu.classList.contains('show')) return 'notifications';
    if (navigationOpen(parts) || (parts.switcherMenu && parts.switcherMenu.classList.contains('show'))) return 'navigation';
    var panel = document.getElementById('ai-chat-panel');
    if (panel && panel.classList.contains('open')) return 'ai';
    return '';
  }

  function message(parts) {
    var ready = !!parts;
    var clients = ready ? clientChoice(parts) : { hasClients: false, label: '' };
    var userName = '';
    if (ready) {
      var span = parts.account.querySelector('span');
      userName = textOf(span) || textOf(parts.account);
    }
    return {
      version: 1,
      documentId: documentId,
      documentToken: options.documentToken,
      url: location.href,
      ready: ready,
      ai: ready && !!parts.ai,
      notifications: ready,
      account: ready,
      navigation: ready && hasNavigation(parts),
      feedback: ready && !!parts.feedback,
      usersPermissions: ready && menuLinksTo(parts, '/users-2/'),
      systemSettings: ready && menuLinksTo(parts, '/settings/'),
      hasClients: ready && clients.hasClients,
      clientLabel: clients.label,
      userName: userName,
      notificationCount: ready ? notificationCount() : 0,
      topColor: topColour(parts),
      activeMenu: activeMenu(parts)
    };
  }

  function publish(parts, force) {
    var bridge = window.__vantorelBridge;
    if (!bridge || !bridge.available) return;
    var text = JSON.stringify(message(parts));
    if (!force && text === lastMessage) return;
    lastMessage = text;
    bridge.callHandler('desktopChromeChanged', JSON.parse(text)).catch(function () {});
  }

  function update(force) {
    var parts = findParts();
    if (currentBar && (!parts || parts.bar !== currentBar)) undo(currentBar);
    currentBar = parts ? parts.bar : null;
    var on = options.enabled && !!parts;
    if (on) apply(parts);
    else undo(currentBar);
    publish(parts, force);
    var layout = [on, window.innerWidth, window.innerHeight].join('|');
    if (layout !== lastLayout) {
      lastLayout = layout;
      window.dispatchEvent(new Event('resize'));
    }
    return parts;
  }

  function schedule() {
    if (frameQueued) return;
    frameQueued = true;
    requestAnimationFrame(function () {
      frameQueued = false;
      update(false);
    });
  }

  function perform(action, expectedDocumentId) {
    if (expectedDocumentId !== undefined && expectedDocumentId !== null && expectedDocumentId !== documentId) return false;
    var parts = update(false);
    if (!options.enabled || !options.active || !parts) return false;
    if (ACTIONS.indexOf(action) < 0) return false;
    if (action === 'navigation') {
      if (!hasNavigation(parts)) return false;
      closeAiDrawer();
      if (navigationOpen(parts)) {
        closeNavigation();
        return true;
      }
      if (linkItems(parts).length > 0) {
        setAttribute(parts.links, 'data-vn-desktop-navigation', true);
      } else if (parts.switcher) {
        parts.switcher.click();
      } else {
        return false;
      }
      schedule();
      return true;
    }
    var target = { ai: parts.ai, notifications: parts.bell, account: parts.account, feedback: parts.feedback }[action];
    if (!target) return false;
    if (action !== 'ai') closeAiDrawer();
    if (action === 'feedback') closeMenus();
    closeNavigation();
    target.click();
    schedule();
    return true;
  }

  function configure(given) {
    if (!given || typeof given !== 'object' || location.origin !== ORIGIN) return false;
    if (typeof given.documentToken === 'string') options.documentToken = given.documentToken.slice(0, 256);
    if (typeof given.enabled === 'boolean') options.enabled = given.enabled;
    if (typeof given.active === 'boolean') options.active = given.active;
    if (typeof given.hideSidebar === 'boolean') options.hideSidebar = given.hideSidebar;
    if (!options.active || !options.enabled) closeMenus();
    update(true);
    return true;
  }

  var api = {
    configure: configure,
    perform: perform,
    close: function () {
      closeMenus();
      return true;
    }
  };
  Object.defineProperty(api, 'documentId', { value: documentId, enumerable: true });
  Object.defineProperty(api, 'topColor', { get: function () { return topColour(findParts()); }, enumerable: true });
  Object.defineProperty(window, '__vantorelDesktopChrome', { value: Object.freeze(api), configurable: true });

  function touches(target) {
    if (!target) return false;
    if (target === document.documentElement || target === document.body) return true;
    var watched = [currentBar, document.querySelector('.vn-sb'), document.querySelector('.page.map-page')];
    return watched.some(function (element) { return element && element.contains(target); });
  }

  var observer = new MutationObserver(function (records) {
    for (var i = 0; i < records.length; i++) {
      var record = records[i];
      if (touches(record.target) || (record.type === 'childList' && !currentBar)) {
        schedule();
        return;
      }
    }
  });
  observer.observe(document, {
    subtree: true, childList: true, characterData: true, attributes: true,
    attributeFilter: ['class', 'style', 'data-theme', 'data-nav', 'aria-expanded', 'data-vn-dropdown']
  });

  ['pushState', 'replaceState'].forEach(function (name) {
    var original = history[name];
    if (typeof original !== 'function') return;
    history[name] = function () {
      var result = original.apply(this, arguments);
      schedule();
      return result;
    };
  });
  document.addEventListener('DOMContentLoaded', schedule);
  window.addEventListener('resize', schedule);
  window.addEventListener('popstate', schedule);
  window.addEventListener('hashchange', schedule);
  window.addEventListener('vantorel-bridge-ready', function () { update(true); });
  window.addEventListener('pageshow', function () { update(true); });
  document.addEventListener('change', function (event) {
    if (currentBar && currentBar.contains(event.target)) schedule();
  }, true);
  document.addEventListener('input', function (event) {
    if (currentBar && currentBar.contains(event.target)) schedule();
  }, true);
  document.addEventListener('click', function (event) {
    var links = document.getElementById('navbarNav');
    if (links && links.getAttribute('data-vn-desktop-navigation') === '1' && !links.contains(event.target)) closeNavigation();
  }, true);
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') closeMenus();
  }, true);

  schedule();
  return true;
})();
