// The page object window.__vantorelNavigationCatalog: reads the signed-in user's app and page
// menu from this platform page with the same rules as the app's own reader, fetches the lazy
// menus with the page's session, and answers the catalogue document. The platform origin is
// written in for the placeholder below.
(function () {
  'use strict';
  var ORIGIN = __PLATFORM_ORIGIN__;
  if (window.top !== window || location.origin !== ORIGIN) return false;
  if (window.__vantorelNavigationCatalog) return true;

  var MAX_APPS = 80;
  var MAX_PAGES = 2000;
  var MAX_MENU = 1048576;
  var MAX_FRAGMENT = 262144;
  var MENU_TIMEOUT = 8000;
  var epoch = 0;
  var reads = [];

  function fail(message) { throw new Error(message); }

  function clip(text, n) { return text.length > n ? text.slice(0, n) : text; }
  function textOf(element) {
    return element ? clip((element.textContent || '').replace(/\s+/g, ' ').trim(), 180) : '';
  }
  function matches(element, selector) { return !!element && element.matches(selector); }
  function direct(element, selector) {
    if (!element) return null;
    for (var i = 0; i < element.children.length; i++)
      if (element.children[i].matches(selector)) return element.children[i];
    return null;
  }
  function hasAnyClass(element, names) {
    return !!element && names.some(function (name) { return element.classList.contains(name); });
  }

  function nameOf(link) {
    if (!link) return '';
    var label = link.querySelector('.vn-sb__label, .vn-mob__app-label, .vn-mob__sublabel, .card-text');
    if (label) return textOf(label);
    var copy = link.cloneNode(true);
    copy.querySelectorAll('i, svg, .badge, .vn-mob__badge, .vn-mob__lock, .vn-mob__app-chevron, '
                          + '.app-switcher-flyout__caret, .app-switcher-lock').forEach(function (n) { n.remove(); });
    var text = textOf(copy);
    if (text) return text;
    return clip(link.getAttribute('title') || '', 180);
  }

  function iconOf(element) {
    if (!element) return '';
    var tile = element.querySelector('.vn-mob__icon-tile');
    var icon = (tile || element).querySelector('i');
    if (!icon || hasAnyClass(icon, ['vn-mob__app-chevron', 'vn-mob__lock'])) return '';
    return clip(Array.prototype.filter.call(icon.classList, function (name) {
      return /^(?:fa[a-z]*|fa-[a-z0-9-]+)$/.test(name) && !/^fa-(?:2x|[0-9]+x|spin|fw)$/.test(name);
    }).join(' '), 160);
  }

  function safeUrl(raw, base) {
    if (raw == null || !raw.trim() || /^\s*(?:#|javascript:|data:|mailto:|tel:)/i.test(raw) || raw.indexOf('#') >= 0)
      return null;
    var url;
    try { url = new URL(raw, base); } catch (e) { return null; }
    if (url.origin !== ORIGIN || url.username || url.password || !/^https?:$/.test(url.protocol)) return null;
    var path = url.pathname;
    if (!(path === '/api/docs/' || path === '/kiosk/screens/') && /\/(?:api|app|kiosk)(?:\/|$)/i.test(path)) return null;
    if (/\/(?:login|logout|sign-?in|sign-?out|log-?out|session|switch[-_]?client|set[-_]?client|delete|remove|destroy|activate|deactivate|reset|toggle|export|download)(?:[\/_-]|$)/i.test(path))
      return null;
    if (path.indexOf('/nav/menu/') === 0) return null;
    var refused = false;
    url.searchParams.forEach(function (value, name) {
      if (/^(?:action|logout|delete|download|export|nav_layout|switch_client)$/i.test(name)) refused = true;
    });
    return refused ? null : url.href;
  }

  function pageOf(link, section, base) {
    if (!link || link.hasAttribute('onclick') || link.hasAttribute('download') || link.hasAttribute('data-nav-layout')
        || link.getAttribute('role') === 'button' || link.getAttribute('aria-disabled') === 'true'
        || hasAnyClass(link, ['disabled', 'vn-sb__edit', 'is-locked', 'is-fav-edit'])
        || link.closest('.vn-sb__app--locked, .app-switcher-locked'))
      return null;
    var title = nameOf(link);
    var url = safeUrl(link.getAttribute('href'), base);
    if (!title || !url) return null;
    return {title: title, url: url, icon: iconOf(link), section: section || '',
            badge: clip(textOf(link.querySelector('.vn-mob__badge')), 40),
            active: hasAnyClass(link, ['is-active', 'active'])};
  }

  var LINKS = {mobile: 'a.vn-mob__sublink', rail: 'a.vn-sb__link', switcher: 'a', flyout: 'a'};

  function pagesFrom(root, mode, base) {
    var pages = [];
    var section = '';
    Array.prototype.forEach.call(root.children, function (child) {
      if (hasAnyClass(child, ['vn-sb__heading', 'app-switcher-subheading', 'vn-mob__subheading'])) {
        section = textOf(child);
        return;
      }
      var page = pageOf(direct(child, LINKS[mode]), section, base);
      if (page) pages.push(page);
    });
    return pages;
  }

  function mergePages(into, values) {
    values.forEach(function (value) {
      var known = null;
      for (var i = 0; i < into.length; i++) if (into[i].url === value.url) { known = into[i]; break; }
      if (!known) { into.push(value); return; }
      if (!known.section) known.section = value.section;
      if (!known.badge) known.badge = value.badge;
      known.active = known.active || value.active;
    });
    if (into.length > MAX_PAGES) fail('Navigation catalog exceeds the page limit');
  }

  // The job of a row: a lazy menu address, or one that may not be fetched (marked invalid).
  function menuJob(row, base) {
    var raw = (row.getAttribute('data-menu-url') || '').trim();
    if (!raw) return null;
    try {
      var url = new URL(raw, base);
      if (url.origin === ORIGIN && !url.username && !url.password && !url.hash && raw.indexOf('#') < 0
          && /^\/nav\/menu\/[a-zA-Z0-9_-]+\/$/.test(url.pathname))
        return {url: url.href, invalid: false};
    } catch (e) { /* an address that does not parse may not be fetched */ }
    return {url: raw, invalid: true};
  }

  function collect() {
    if (document.readyState === 'loading'
        || /\/(?:login|logout|sign-?in|kiosk)(?:[\/_-]|$)/i.test(location.pathname))
      fail('Navigation requires an authenticated platform page');
    var base = location.href;
    var account = document.getElementById('userDropdown');
    var navbar = account && account.closest('nav.navbar');
    var bell = document.getElementById('bellNotificationsDropdown');
    if (!navbar || !bell || !navbar.contains(bell)) fail('Authenticated platform navigation is unavailable');

    var apps = [];
    var jobs = [];
    var favourites = [];
    var allApps = null;

    function landingOf(row, trigger, mode) {
      if (!trigger) return null;
      var currentRow = row.getAttribute('data-current-app') === '1';
      if (mode === 'mobile' && matches(trigger, 'button.vn-mob__app-btn')) {
        if (trigger.hasAttribute('onclick') || trigger.getAttribute('aria-disabled') === 'true'
            || hasAnyClass(trigger, ['disabled', 'is-locked']))
          return null;
        var title = nameOf(trigger) || clip((trigger.getAttribute('data-app-name') || '').trim(), 180);
        var url = safeUrl(trigger.getAttribute('data-app-url'), base);
        if (!title || !url) return null;
        return {page: {title: title, url: url, icon: iconOf(trigger), section: '', badge: '', active: false},
                isOverview: false, isCurrent: trigger.classList.contains('is-current') || currentRow};
      }
      var page = pageOf(trigger, '', base);
      if (!page) return null;
      return {page: page, isOverview: trigger.classList.contains('is-overview'),
              isCurrent: page.active || hasAnyClass(trigger, ['is-current', 'is-active']) || currentRow};
    }

    function appId(url) {
      var path = new URL(url).pathname.replace(/^\/+|\/+$/g, '').replace(/\//g, '-');
      var id = path;
      for (var n = 2; apps.some(function (app) { return app.id === id; }); n++) id = path + '-' + n;
      return id;
    }

    function addApp(row, trigger, group, mode, groupKey) {
      var landing = landingOf(row, trigger, mode);
      if (!landing) return;
      var app = null;
      for (var i = 0; i < apps.length; i++) if (apps[i].url === landing.page.url) { app = apps[i]; break; }
      if (!app) {
        app = {id: appId(landing.page.url), name: landing.page.title, icon: landing.page.icon, url: landing.page.url,
               group: group, groupKey: groupKey, isOverview: landing.isOverview, isCurrent: landing.isCurrent,
               pages: []};
        apps.push(app);
      } else {
        if (!app.groupKey) app.groupKey = groupKey;
        app.isOverview = app.isOverview || landing.isOverview;
        app.isCurrent = app.isCurrent || landing.isCurrent;
      }
      mergePages(app.pages, [landing.page]);
      var list = row.querySelector(mode === 'mobile' ? 'ul.vn-mob__sublist'
                                   : mode === 'rail' ? '.vn-sb__children' : '.app-switcher-submenu');
      if (list) mergePages(app.pages, pagesFrom(list, mode, base));
      if (mode === 'rail') {
        var flyout = row.querySelector('.vn-sb__flyout');
        if (flyout) mergePages(app.pages, pagesFrom(flyout, 'flyout', base));
      }
      var job = menuJob(row, base);
      if (job && !jobs.some(function (known) { return known.app === app && known.url === job.url; }))
        jobs.push({app: app, url: job.url, invalid: job.invalid});
    }

    var drawer = document.getElementById('vn_mobile_drawer');
    var rail = document.querySelector('.vn-sb');
    var switcher = Array.prototype.filter.call(navbar.querySelectorAll('.dropdown-menu'), function (menu) {
      return menu.getAttribute('aria-labelledby') === 'appSwitcherDropdown';
    })[0] || null;

    if (drawer) {
      allApps = pageOf(drawer.querySelector('a.vn-mob__all-link'), '', base);
      drawer.querySelectorAll('section.vn-mob__group').forEach(function (section) {
        var groupKey = clip((section.getAttribute('data-group') || '').trim(), 80);
        var list = direct(section, 'ul.vn-mob__group-list');
        if (!list) return;
        if (groupKey === 'favourites') {
          Array.prototype.forEach.call(list.children, function (child) {
            var page = pageOf(direct(child, 'a.vn-mob__app-link'), '', base);
            if (page) mergePages(favourites, [page]);
          });
          return;
        }
        var button = direct(section, 'button.vn-mob__group-btn');
        var group = button ? textOf(button.querySelector('.vn-mob__group-name')) : '';
        Array.prototype.forEach.call(list.children, function (child) {
          if (!child.matches('li.vn-mob__app')) return;
          addApp(child, direct(child, 'a.vn-mob__app-link') || direct(child, 'button.vn-mob__app-btn'), group,
                 'mobile', groupKey);
        });
      });
    }
    if (!apps.length && rail) {
      rail.querySelectorAll('.vn-sb__app').forEach(function (row) {
        if (row.classList.contains('vn-sb__app--locked')) return;
        var group = row.closest('.vn-sb__group');
        addApp(row, direct(direct(row, '.vn-sb__item'), 'a.vn-sb__link'),
               group ? textOf(direct(group, '.vn-sb__group-label')) : '', 'rail',
               group ? clip((group.getAttribute('data-group') || '').trim(), 80) : '');
      });
      rail.querySelectorAll('.vn-sb__fav .vn-sb__children, .vn-sb__fav .vn-sb__flyout').forEach(function (list) {
        mergePages(favourites, pagesFrom(list, list.classList.contains('vn-sb__children') ? 'rail' : 'flyout', base));
      });
    } else if (!apps.length && switcher) {
      var group = '';
      Array.prototype.forEach.call(switcher.children, function (child) {
        if (child.classList.contains('app-switcher-group')) { group = textOf(child); return; }
        if (hasAnyClass(child, ['app-switcher-locked', 'app-switcher-navlayout'])) return;
        addApp(child, direct(child, 'a.dropdown-item'), group, 'switcher', '');
      });
      var current = [];
      var items = navbar.querySelector('#navbarNav');
      (items ? Array.prototype.slice.call(items.querySelectorAll('.nav-item')) : []).forEach(function (item) {
        var top = direct(item, 'a.nav-link');
        var nested = direct(item, '.dropdown-menu');
        if (!nested) {
          var page = pageOf(top, '', base);
          if (page) mergePages(current, [page]);
          return;
        }
        var parent = nameOf(top);
        var pages = pagesFrom(nested, 'switcher', base);
        pages.forEach(function (page) {
          if (parent && page.section && parent !== page.section) page.section = parent + ' \u00B7 ' + page.section;
          else if (!page.section) page.section = parent;
        });
        mergePages(current, pages);
      });
      if (current.length) {
        var toggle = navbar.querySelector('#appSwitcherDropdown');
        var currentName = toggle ? (toggle.getAttribute('title') || '') : '';
        var owner = currentName ? apps.filter(function (app) { return app.name === currentName; })[0] : null;
        if (owner) {
          mergePages(owner.pages, current);
        } else {
          apps.unshift({id: 'current-' + (currentName ? currentName.toLowerCase().replace(/[^a-z0-9]+/g, '-') : 'pages'),
                        name: currentName && currentName !== 'Apps' ? currentName : 'Current app',
                        icon: iconOf(toggle), url: current[0].url, group: '', groupKey: '',
                        isOverview: false, isCurrent: false, pages: current});
        }
      }
    }
    if (!apps.length && !rail && !switcher && !drawer) fail('Unrecognised platform navigation');
    document.querySelectorAll('#qa_tiles a.card-link').forEach(function (tile) {
      var page = pageOf(tile, '', base);
      if (page) mergePages(favourites, [page]);
    });
    if (!apps.length) fail('No recognised platform pages are available');
    var total = apps.reduce(function (sum, app) { return sum + app.pages.length; }, 0);
    if (apps.length > MAX_APPS || total > MAX_PAGES) fail('Navigation catalog exceeds its limits');

    var selector = document.getElementById('client-selector-dropdown');
    var stamp = JSON.stringify([location.href, account.textContent, selector ? selector.value : '', apps, favourites,
                                allApps, jobs.map(function (job) { return [job.app.id, job.url]; })]);
    return {apps: apps, jobs: jobs, favourites: favourites, allApps: allApps, stamp: stamp, account: account,
            navbar: navbar};
  }

  function invalidate(read) {
    read.invalid = true;
    read.controllers.forEach(function (controller) { controller.abort(); });
    read.controllers = [];
  }

  function isCurrent(read) {
    if (read.invalid || read.epoch !== epoch) return false;
    try {
      var fresh = collect();
      return fresh.account === read.account && fresh.navbar === read.navbar && fresh.stamp === read.stamp;
    } catch (e) {
      return false;
    }
  }

  function ensureCurrent(read) {
    if (!isCurrent(read)) fail('Navigation document changed');
  }

  function applyMenu(app, fetched) {
    var ordered = [];
    mergePages(ordered, fetched);
    mergePages(ordered, app.pages.filter(function (page) {
      return !ordered.some(function (known) { return known.url === page.url; });
    }));
    var own = ordered.filter(function (page) { return page.url === app.url; })[0];
    if (own) ordered = [own].concat(ordered.filter(function (page) { return page !== own; }));
    app.pages = ordered;
  }

  async function loadMenu(read, job) {
    ensureCurrent(read);
    if (job.invalid) fail('Unsafe navigation menu URL');
    var controller = new AbortController();
    read.controllers.push(controller);
    var timedOut = false;
    var timer = setTimeout(function () { timedOut = true; controller.abort(); }, MENU_TIMEOUT);
    try {
      var reply;
      try {
        reply = await fetch(job.url, {credentials: 'same-origin', cache: 'no-store', redirect: 'error',
                                      headers: {'Accept': 'application/json', 'X-Requested-With': 'XMLHttpRequest'},
                                      signal: controller.signal});
      } catch (e) {
        if (timedOut) fail('Navigation menu timed out');
        throw e;
      }
      ensureCurrent(read);
      var declared = reply.headers.get('content-length');
      if (!reply.ok || reply.redirected || reply.url !== job.url
          || !/^application\/(?:json|[a-z0-9.+-]+\+json)(?:\s*;|$)/i.test(reply.headers.get('content-type') || '')
          || (declared !== null && Number(declared) > MAX_MENU))
        fail('Navigation menu request failed');
      var body;
      try {
        body = await reply.text();
      } catch (e) {
        if (timedOut) fail('Navigation menu timed out');
        throw e;
      }
      ensureCurrent(read);
      if (body.length > MAX_MENU) fail('Navigation menu response exceeds its limit');
      var menu = JSON.parse(body);
      if (!menu || typeof menu !== 'object' || !Number.isInteger(menu.count) || menu.count < 0 || menu.count > 2000)
        fail('Invalid navigation menu response');
      var mode = 'switcher';
      var fragment = menu.switcher;
      if (typeof menu.mobile === 'string' && (menu.mobile !== '' || typeof menu.rail !== 'string')) {
        mode = 'mobile';
        fragment = menu.mobile;
      } else if (typeof menu.rail === 'string') {
        mode = 'rail';
        fragment = menu.rail;
      }
      if (typeof fragment !== 'string' || fragment.length > MAX_FRAGMENT) fail('Invalid navigation fragment');
      var parsed = new DOMParser().parseFromString('<ul id="vantorel-catalog-fragment">' + fragment + '</ul>',
                                                   'text/html');
      var root = parsed.getElementById('vantorel-catalog-fragment');
      if (!root || root.getElementsByTagName('*').length > 6000 || root.querySelector('script, iframe, form, base'))
        fail('Invalid navigation fragment');
      var rowLink = mode === 'mobile' ? 'a.vn-mob__sublink' : mode === 'rail' ? 'a.vn-sb__link' : 'a.dropdown-item';
      var recognised = Array.prototype.some.call(root.children, function (row) { return !!direct(row, rowLink); });
      if (menu.count > 0 && !recognised) fail('Unrecognised navigation menu response');
      return pagesFrom(root, mode, job.url);
    } finally {
      clearTimeout(timer);
      read.controllers = read.controllers.filter(function (known) { return known !== controller; });
    }
  }

  async function read() {
    var snapshot = collect();
    var entry = {epoch: epoch, stamp: snapshot.stamp, account: snapshot.account, navbar: snapshot.navbar,
                 controllers: [], invalid: false};
    reads.push(entry);
    var failed = [];
    try {
      var next = 0;
      var worker = async function () {
        while (next < snapshot.jobs.length) {
          var job = snapshot.jobs[next++];
          try {
            applyMenu(job.app, await loadMenu(entry, job));
          } catch (e) {
            ensureCurrent(entry);
            if (failed.indexOf(job.app.id) < 0) failed.push(job.app.id);
          }
        }
      };
      var workers = [];
      for (var i = 0; i < Math.min(4, snapshot.jobs.length); i++) workers.push(worker());
      await Promise.all(workers);
      if (entry.invalid || entry.epoch !== epoch) fail('Navigation document changed');
      var total = snapshot.apps.reduce(function (sum, app) { return sum + app.pages.length; }, 0);
      if (total > MAX_PAGES) fail('Navigation catalog exceeds the page limit');
      function pageJson(page) {
        var out = {title: page.title, url: page.url, icon: page.icon, section: page.section};
        if (page.badge) out.badge = page.badge;
        if (page.active) out.active = true;
        return out;
      }
      var catalogue = {
        version: 1,
        apps: snapshot.apps.map(function (app) {
          var out = {id: app.id, name: app.name, icon: app.icon, url: app.url, group: app.group,
                     pages: app.pages.map(pageJson)};
          if (app.groupKey) out.groupKey = app.groupKey;
          if (app.isOverview) out.isOverview = true;
          if (app.isCurrent) out.isCurrent = true;
          return out;
        }),
        favourites: snapshot.favourites.map(function (page) {
          return {title: page.title, url: page.url, icon: page.icon};
        }),
        complete: failed.length === 0,
        failedApps: failed
      };
      if (snapshot.allApps) catalogue.allApps = pageJson(snapshot.allApps);
      return catalogue;
    } finally {
      invalidate(entry);
      reads = reads.filter(function (known) { return known !== entry; });
    }
  }

  function advance() {
    epoch++;
    reads.forEach(invalidate);
  }
  ['pagehide', 'pageshow', 'popstate', 'hashchange'].forEach(function (name) {
    window.addEventListener(name, advance);
  });
  new MutationObserver(function () {
    reads.forEach(function (entry) { if (!entry.invalid && !isCurrent(entry)) invalidate(entry); });
  }).observe(document, {childList: true, characterData: true, attributes: true, subtree: true});

  Object.defineProperty(window, '__vantorelNavigationCatalog', {
    value: Object.freeze({
      documentId: 'catalog-' + Date.now().toString(36) + '-' + Math.random().toString(36).slice(2),
      read: read
    }),
    configurable: false, enumerable: false, writable: false
  });
  return true;
})();
