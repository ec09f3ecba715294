// The platform's page behaviour: dropdown menus, the theme selector and the client selector.
(function () {
  'use strict';

  function csrfToken() {
    var match = document.cookie.match(/(?:^|;\s*)csrftoken=([A-Za-z0-9]+)/);
    return match ? match[1] : '';
  }

  function closeMenus(except) {
    document.querySelectorAll('.dropdown-menu.show').forEach(function (menu) {
      if (menu === except) return;
      menu.classList.remove('show');
      var toggle = menu.parentElement && menu.parentElement.querySelector('.dropdown-toggle');
      if (toggle) toggle.setAttribute('aria-expanded', 'false');
    });
  }

  function bindDropdowns() {
    document.querySelectorAll('.dropdown > .dropdown-toggle').forEach(function (toggle) {
      if (toggle.getAttribute('data-vn-dropdown') === '1') return;
      var menu = toggle.parentElement.querySelector('.dropdown-menu');
      if (!menu) return;
      toggle.addEventListener('click', function (event) {
        event.preventDefault();
        var open = !menu.classList.contains('show');
        closeMenus(menu);
        menu.classList.toggle('show', open);
        toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
      });
      toggle.setAttribute('data-vn-dropdown', '1');
    });
    document.addEventListener('click', function (event) {
      if (!event.target.closest || !event.target.closest('.dropdown')) closeMenus(null);
    });
    document.addEventListener('keydown', function (event) {
      if (event.key === 'Escape') closeMenus(null);
    });
  }

  function bindThemeSelector() {
    if (!window.jQuery) return;
    window.jQuery(document).on('change', 'select.theme-selector', function () {
      var theme = this.value;
      // Looked up at call time, so a page script may wrap it.
      var request = window.jQuery.post('/ajax/save-theme/', { theme: theme, csrfmiddlewaretoken: csrfToken() });
      if (request && request.done) {
        request.done(function () {
          document.documentElement.setAttribute('data-theme', theme);
        });
      }
    });
  }

  function bindClientSelector() {
    var select = document.getElementById('client-selector-dropdown');
    if (!select || !select.form) return;
    select.addEventListener('change', function () {
      if (select.form.requestSubmit) select.form.requestSubmit();
      else select.form.submit();
    });
  }

  function bindFeedback() {
    var modal = document.getElementById('feedbackModal');
    if (!modal) return;
    document.querySelectorAll('[data-bs-target="#feedbackModal"]').forEach(function (item) {
      item.addEventListener('click', function (event) {
        event.preventDefault();
        closeMenus(null);
        modal.hidden = false;
      });
    });
    modal.querySelectorAll('[data-dismiss="modal"]').forEach(function (button) {
      button.addEventListener('click', function () { modal.hidden = true; });
    });
  }

  function start() {
    bindDropdowns();
    bindThemeSelector();
    bindClientSelector();
    bindFeedback();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
