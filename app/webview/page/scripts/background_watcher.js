// Watches the colour of the page's top edge, its theme and, under the glass theme, its
// wallpaper, and reports each change to the app. One watcher runs per document.
(function () {
  'use strict';
  if (window.__vantorelBgInterval) clearInterval(window.__vantorelBgInterval);
  var DEFAULT_WALLPAPER = '/static/background_images/vantorel/vantorel_default_background.jpg';
  var sent = { colour: null, theme: null, wallpaper: null };

/*__PAGE_COLOURS__*/

  function visible(element) {
    var style = getComputedStyle(element);
    return style.display !== 'none' && style.visibility !== 'hidden' && element.getClientRects().length > 0;
  }

  function topColour() {
    var chrome = window.__vantorelDesktopChrome;
    if (chrome && chrome.topColor) return chrome.topColor;
    var bars = document.querySelectorAll('.menu, nav.navbar');
    for (var i = 0; i < bars.length; i++) {
      if (!visible(bars[i])) continue;
      var own = backgroundOf(bars[i]);
      if (own) return own;
      break;
    }
    var body = document.body;
    var bodyColour = backgroundOf(body);
    for (var y = 4; y <= 200; y += 8) {
      var element = document.elementFromPoint(window.innerWidth / 2, y);
      while (element && element !== body && element !== document.documentElement) {
        var colour = backgroundOf(element);
        if (colour && colour !== bodyColour) return colour;
        element = element.parentElement;
      }
    }
    return bodyColour || 'rgb(0, 0, 0)';
  }

  function send(name, value) {
    var bridge = window.__vantorelBridge;
    if (!bridge || !bridge.available) return false;
    bridge.callHandler(name, value).catch(function () {});
    return true;
  }

  function wallpaper() {
    var value = getComputedStyle(document.documentElement).getPropertyValue('--app-bg-image') || '';
    var match = /url\(\s*(['"]?)(.*?)\1\s*\)/.exec(value);
    try {
      return new URL(match && match[2] ? match[2] : DEFAULT_WALLPAPER, location.href).href;
    } catch (error) {
      return null;
    }
  }

  function check() {
    var colour = topColour();
    if (colour !== sent.colour && send('topColorChanged', colour)) sent.colour = colour;
    var theme = document.documentElement.getAttribute('data-theme') || '';
    if (theme !== sent.theme && send('themeChanged', theme)) sent.theme = theme;
    if (theme === 'glass') {
      var image = wallpaper();
      if (image && image !== sent.wallpaper && send('wallpaperChanged', image)) sent.wallpaper = image;
    }
  }

  check();
  window.__vantorelBgInterval = setInterval(check, 1500);
  return true;
})();
