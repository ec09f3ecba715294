  // The background of an element as the page computes it: its colour, else the first colour
  // of a gradient; none when it is transparent.
  function isTransparent(colour) {
    var text = String(colour || '').replace(/\s+/g, '').toLowerCase();
    if (!text || text === 'transparent' || text === 'rgba(0,0,0,0)') return true;
    var alpha = /^rgba\([^,]+,[^,]+,[^,]+,([0-9.]+)\)$/.exec(text);
    return !!alpha && parseFloat(alpha[1]) === 0;
  }

  function backgroundOf(element) {
    if (!element) return null;
    var style = getComputedStyle(element);
    if (!isTransparent(style.backgroundColor)) return style.backgroundColor;
    var image = style.backgroundImage || '';
    if (image.indexOf('gradient') >= 0) {
      var stop = /(rgba?\([^)]*\)|#[0-9a-fA-F]{3,8})/.exec(image);
      if (stop && !isTransparent(stop[1])) return stop[1];
    }
    return null;
  }
