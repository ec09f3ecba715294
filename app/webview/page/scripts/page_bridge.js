// The app's bridge in a page: window.__vantorelBridge.callHandler(name, ...args) calls a named
// handler of the app and returns a promise of its answer. Arguments and answers travel as JSON
// text over the web channel; "vantorel-bridge-ready" fires on window once calls go through.
(function () {
  'use strict';
  if (window.__vantorelBridge) return;

  var pending = Object.create(null);
  var nextId = 1;
  // The view's channel serves each of its documents in turn and delivers what the app sends to
  // the document shown at that moment, answers to an earlier document included. This document
  // names itself in everything it sends and takes only what is addressed to it.
  var documentKey = newDocumentKey();
  var outbox = [];
  var remote = null;
  var tries = 0;

  function send(entry) {
    if (entry.kind === 'call') remote.call(documentKey, entry.id, entry.name, entry.text);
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

  function answered(addressee, id, ok, text) {
    if (addressee !== documentKey) return;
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

  function newDocumentKey() {
    var words = new Uint32Array(4);
    if (window.crypto && window.crypto.getRandomValues) {
      window.crypto.getRandomValues(words);
    } else {
      for (var i = 0; i < words.length; i++) words[i] = Math.floor(Math.random() * 4294967296);
    }
    return 'doc-' + Array.prototype.map.call(words, function (word) { return word.toString(16); }).join('-');
  }

  // The channel's own requests carry this document's key in their ids; replies to another
  // document's requests, and the bridge's signals for another document, go no further.
  function documentTransport(shared) {
    var prefix = documentKey + ':';
    var transport = { onmessage: null };
    transport.send = function (text) {
      var message = JSON.parse(text);
      if (message && message.id !== undefined) message.id = prefix + message.id;
      shared.send(JSON.stringify(message));
    };
    shared.onmessage = function (event) {
      var message = event.data;
      if (typeof message === 'string') {
        try {
          message = JSON.parse(message);
        } catch (error) {
          return;
        }
      }
      if (!message || typeof message !== 'object') return;
      if (message.type === QWebChannelMessageTypes.response) {
        if (typeof message.id !== 'string' || message.id.indexOf(prefix) !== 0) return;
        message.id = Number(message.id.slice(prefix.length));
      } else if (message.type === QWebChannelMessageTypes.signal && message.object === 'vantorelPageBridge') {
        if (!Array.isArray(message.args) || message.args[0] !== documentKey) return;
      }
      if (typeof transport.onmessage === 'function') transport.onmessage({ data: message });
    };
    return transport;
  }

  function connect() {
    if (typeof QWebChannel === 'undefined' || typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (++tries <= 100) setTimeout(connect, 50);
      return;
    }
    new QWebChannel(documentTransport(qt.webChannelTransport), function (channel) {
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
