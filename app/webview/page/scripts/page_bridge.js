// The app's bridge in a page: window.__vantorelBridge.callHandler(name, ...args) calls a named
// handler of the app and returns a promise of its answer. Arguments and answers travel as JSON
// text over the web channel; "vantorel-bridge-ready" fires on window once calls go through.
(function () {
  'use strict';
  if (window.__vantorelBridge) return;

  var pending = Object.create(null);
  var nextId = 1;
  var outbox = [];
  var remote = null;
  var tries = 0;

  function send(entry) {
    if (entry.kind === 'call') remote.call(entry.id, entry.name, entry.text);
    else remote.settle(entry.nonce, entry.ok, entry.text);
  }

  function post(entry) {
    if (remote) send(entry);
    else outbox.push(entry);
  }

  function callHandler(name) {
    var args = Array.prototype.slice.call(arguments, 1);
    return new Promise(function (resolve, reject) {
      var text;
      try {
        text = JSON.stringify(args);
      } catch (error) {
        reject(error);
        return;
      }
      var id = nextId++;
      pending[id] = { resolve: resolve, reject: reject };
      post({ kind: 'call', id: id, name: String(name), text: text });
    });
  }

  // The app's own scripts report the outcome of an asynchronous evaluation here.
  function settle(nonce, ok, value) {
    var text;
    try {
      text = JSON.stringify(value === undefined ? null : value);
    } catch (error) {
      ok = false;
      text = JSON.stringify(String(error && error.message || error));
    }
    post({ kind: 'settle', nonce: String(nonce), ok: !!ok, text: text });
  }

  var bridge = { callHandler: callHandler, settle: settle };
  Object.defineProperty(bridge, 'available', { get: function () { return remote !== null; } });
  Object.defineProperty(window, '__vantorelBridge', { value: Object.freeze(bridge) });

  function answered(id, ok, text) {
    var entry = pending[id];
    if (!entry) return;
    delete pending[id];
    var value = null;
    try {
      value = JSON.parse(text);
    } catch (error) {
      value = null;
    }
    if (ok) entry.resolve(value);
    else entry.reject(new Error(typeof value === 'string' ? value : 'The app refused this call.'));
  }

  function connect() {
    if (typeof QWebChannel === 'undefined' || typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (++tries <= 100) setTimeout(connect, 50);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var object = channel.objects.vantorelPageBridge;
      if (!object) return;
      object.answered.connect(answered);
      remote = object;
      outbox.splice(0).forEach(send);
      window.dispatchEvent(new Event('vantorel-bridge-ready'));
    });
  }

  connect();
})();
