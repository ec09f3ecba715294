// The page object window.__vantorelProfilePreferences: reads the theme and client choices of a
// signed-in platform page's account menu and applies a choice through the page's own
// controls, so the platform saves it as if the user had used the page. The platform origin is
// written in as __ORIGIN__; the caller's tail follows the installer.
(function () {
  'use strict';
  var ORIGIN = __ORIGIN__;
  var THEMES = ['light', 'dark', 'glass'];
  var MAX_OPTIONS = 5000;
  var MAX_TEXT = 200;

  function install() {
    if (window.top !== window || location.origin !== ORIGIN) return null;
    if (window.__vantorelProfilePreferences) return window.__vantorelProfilePreferences;

    var documentId = 'preferences-' + Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
    var lastSaves = Promise.resolve(true);

    function signedInMenu() {
      if (document.readyState === 'loading') return null;
      if (/\/(login|logout|sign-in|signin|kiosk)(\/|-|\?|$)/i.test(location.pathname)) return null;
      var account = document.getElementById('userDropdown');
      var bell = document.getElementById('bellNotificationsDropdown');
      if (!account || !bell) return null;
      var bar = account.closest('nav.navbar');
      if (!bar || bell.closest('nav.navbar') !== bar) return null;
      if (account.getAttribute('data-vn-dropdown') !== '1' || bell.getAttribute('data-vn-dropdown') !== '1') return null;
      var dropdown = account.closest('.dropdown');
      if (!dropdown) return null;
      var direct = Array.prototype.filter.call(dropdown.children, function (child) {
        return child.classList.contains('dropdown-menu');
      })[0];
      return direct || dropdown.querySelector('.dropdown-menu');
    }

    function usable(option) {
      if (option.disabled || option.hidden) return false;
      var group = option.parentElement;
      return !(group && group.tagName === 'OPTGROUP' && (group.disabled || group.hidden));
    }

    function optionsOf(select) {
      if (!select || select.disabled) return [];
      var usableOptions = Array.prototype.filter.call(select.options, usable).slice(0, MAX_OPTIONS);
      return usableOptions.map(function (option) {
        return {
          element: option,
          value: String(option.value).slice(0, MAX_TEXT),
          label: (option.textContent || '').replace(/\s+/g, ' ').trim().slice(0, MAX_TEXT),
          selected: !!option.selected
        };
      }).filter(function (option) { return option.label !== ''; });
    }

    function qualifyingForm(select) {
      if (!select || select.name !== 'client') return null;
      var form = select.form;
      if (!form || !form.contains(select)) return null;
      if (String(form.getAttribute('method') || form.method || '').toLowerCase() !== 'post') return null;
      var target = form.getAttribute('target') || '';
      if (target !== '' && target !== '_self') return null;
      var action;
      try {
        action = new URL(form.getAttribute('action') || location.href, location.href);
      } catch (error) {
        return null;
      }
      if (action.origin !== ORIGIN || action.username || action.password || action.hash) return null;
      var token = form.querySelector('input[name="csrfmiddlewaretoken"]');
      if (!token || token.disabled || !token.value) return null;
      return { form: form, action: action.href };
    }

    function snapshot() {
      if (location.origin !== ORIGIN) return null;
      var menu = signedInMenu();
      if (!menu) return null;
      var themeSelect = window.jQuery ? menu.querySelector('select.theme-selector') : null;
      var themeOptions = optionsOf(themeSelect).filter(function (option) {
        return THEMES.indexOf(option.value) >= 0;
      });
      var clientSelect = menu.querySelector('select#client-selector-dropdown');
      var form = qualifyingForm(clientSelect);
      var clientOptions = form ? optionsOf(clientSelect) : [];
      var themes = themeOptions.map(function (option) { return option.value; });
      var clients = clientOptions.map(function (option) {
        return { value: option.value, label: option.label, selected: option.selected };
      });
      var selectedTheme = themeOptions.filter(function (option) { return option.selected; })[0];
      var stamp = JSON.stringify([documentId, location.href, themes, clients, form ? form.action : '']);
      return {
        themeSelect: themeSelect,
        clientSelect: clientSelect,
        form: form,
        themes: themes,
        clients: clients,
        stamp: stamp,
        message: {
          version: 1,
          ready: true,
          documentId: documentId,
          stamp: stamp,
          url: location.href,
          theme: selectedTheme ? selectedTheme.value : null,
          themes: themes,
          clients: clients
        }
      };
    }

    function applyTheme(current, value) {
      var $ = window.jQuery;
      if (!$ || current.themes.indexOf(value) < 0) return false;
      lastSaves = Promise.resolve(true);
      var saves = [];
      var original = $.post;
      var wrapped = typeof original === 'function';
      if (wrapped) {
        $.post = function () {
          var result = original.apply(this, arguments);
          try {
            var first = arguments[0];
            var address = typeof first === 'string' ? first : first && first.url;
            var url = new URL(address, location.href);
            if (url.origin === ORIGIN && url.pathname === '/ajax/save-theme/' && result && typeof result.then === 'function') {
              saves.push(new Promise(function (resolve) {
                result.then(function () { resolve(true); }, function () { resolve(false); });
              }));
            }
          } catch (error) {
            // An address that cannot be read is not a theme save.
          }
          return result;
        };
      }
      try {
        $(current.themeSelect).val(value).trigger('change');
      } finally {
        if (wrapped) $.post = original;
      }
      lastSaves = Promise.all(saves).then(function (outcomes) {
        return outcomes.every(function (ok) { return ok; });
      });
      return true;
    }

    function applyClient(current, value) {
      if (!current.form) return false;
      if (!current.clients.some(function (client) { return client.value === value; })) return false;
      var form = current.form.form;
      if (typeof form.requestSubmit !== 'function' && typeof HTMLFormElement === 'undefined') return false;
      var choice = Array.prototype.filter.call(current.clientSelect.options, function (option) {
        return usable(option) && option.value === value;
      })[0];
      if (!choice) return false;
      Array.prototype.forEach.call(current.clientSelect.options, function (option) {
        option.selected = option === choice;
      });
      if (typeof form.requestSubmit === 'function') form.requestSubmit();
      else HTMLFormElement.prototype.submit.call(form);
      return true;
    }

    var api = {
      read: function () {
        var current = snapshot();
        return current ? current.message : null;
      },
      settled: function () {
        return lastSaves;
      },
      apply: function (stamp, kind, value) {
        var current = snapshot();
        if (!current || current.stamp !== stamp || typeof value !== 'string') return false;
        if (kind === 'theme') return applyTheme(current, value);
        if (kind === 'client') return applyClient(current, value);
        return false;
      }
    };
    Object.defineProperty(api, 'documentId', { value: documentId, enumerable: true });
    Object.defineProperty(window, '__vantorelProfilePreferences', { value: Object.freeze(api), configurable: true });
    return api;
  }

  var api = install();
  __TAIL__
})();
