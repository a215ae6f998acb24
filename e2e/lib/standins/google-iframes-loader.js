// A stand-in for Google's script loader (https://apis.google.com/js/api.js), served by the
// end-to-end tests to the Chromium they drive because this machine has no route to Google.
// The identity provider's web client and the Auth emulator's helper iframe use only its
// cross-origin iframe messaging: the page opens the helper iframe, pings it, and the two sides
// register handlers and send each other named messages that are answered with a list of the
// handlers' results. This file carries exactly that over window.postMessage, nothing more.
(function () {
  'use strict';
  var TAG = '__moxlinIframesStandIn';
  var nextId = 1;
  var waitingReplies = {};

  // One side of a conversation with another window: handlers it registered, messages it sent.
  function Channel(target) {
    this.target = target;
    this.handlers = {};
    this.queued = {}; // messages that came before their handler was registered
  }
  Channel.prototype.post = function (kind, fields) {
    var message = Object.assign({}, fields);
    message[TAG] = kind;
    this.target.postMessage(message, '*');
  };
  Channel.prototype.register = function (name, handler) {
    this.handlers[name] = handler;
    var queued = this.queued[name] || [];
    delete this.queued[name];
    for (var i = 0; i < queued.length; i++) this.answer(queued[i]);
  };
  Channel.prototype.answer = function (message) {
    var handler = this.handlers[message.name];
    if (!handler) {
      (this.queued[message.name] = this.queued[message.name] || []).push(message);
      return;
    }
    var self = this;
    Promise.resolve(handler(message.data)).then(function (result) {
      self.post('reply', { id: message.id, result: [result] });
    });
  };
  Channel.prototype.send = function (name, data, callback) {
    var id = nextId++;
    waitingReplies[id] = callback || function () {};
    this.post('send', { id: id, name: name, data: data });
  };
  Channel.prototype.ping = function (callback) {
    var id = nextId++;
    var self = this;
    return new Promise(function (resolve) {
      waitingReplies[id] = function () {
        if (callback) callback();
        resolve();
      };
      self.post('ping', { id: id });
    });
  };
  Channel.prototype.restyle = function () {
    return Promise.resolve();
  };

  var channels = []; // [window, Channel]
  function channelFor(source) {
    for (var i = 0; i < channels.length; i++) if (channels[i][0] === source) return channels[i][1];
    var channel = new Channel(source);
    channels.push([source, channel]);
    return channel;
  }

  window.addEventListener('message', function (event) {
    var message = event.data;
    if (!message || typeof message !== 'object' || !message[TAG] || !event.source) return;
    var channel = channelFor(event.source);
    if (message[TAG] === 'reply') {
      var callback = waitingReplies[message.id];
      delete waitingReplies[message.id];
      if (callback) callback(message.result);
    } else if (message[TAG] === 'ping') {
      channel.post('reply', { id: message.id, result: [] });
    } else if (message[TAG] === 'send') {
      channel.answer(message);
    }
  });

  var context = {
    open: function (options, ready) {
      var frame = document.createElement('iframe');
      var attributes = options.attributes || {};
      Object.keys(attributes).forEach(function (name) {
        if (name === 'style') Object.assign(frame.style, attributes.style);
        else frame.setAttribute(name, attributes[name]);
      });
      return new Promise(function (resolve) {
        frame.addEventListener('load', function () {
          resolve(ready ? ready(channelFor(frame.contentWindow)) : channelFor(frame.contentWindow));
        }, { once: true });
        frame.src = options.url;
        (options.where || document.body).appendChild(frame);
      });
    },
    getParentIframe: function () {
      return channelFor(window.parent);
    },
  };

  window.gapi = window.gapi || {};
  window.gapi.iframes = { CROSS_ORIGIN_IFRAMES_FILTER: function () { return true; }, getContext: function () { return context; } };
  window.gapi.iframes.Iframe = Channel;
  window.gapi.load = function (what, options) {
    var callback = typeof options === 'function' ? options : options && options.callback;
    setTimeout(function () { if (callback) callback(); }, 0);
  };

  // The real loader calls the page's hook named by ?onload=, or gapi_onload, once it is ready.
  var script = document.currentScript;
  var onload = script && new URL(script.src).searchParams.get('onload');
  setTimeout(function () {
    if (onload && typeof window[onload] === 'function') window[onload]();
    if (typeof window.gapi_onload === 'function') window.gapi_onload();
  }, 0);
})();
