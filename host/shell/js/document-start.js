// The page side of the shell's IPC bridge, injected at document start into the main frame of
// bridge windows. The host fills the __MOXLIN_*__ placeholders per webview.
//
// It defines the desktop marker and the bridge object only for the application's own origin in
// the top-level frame: anywhere else it does nothing, so the token never reaches a page that is
// not ours. Wire format: host/shell/README.md. Channel ordering is left to the web side's
// Channel class; this script only routes each channel frame to its callback.
(function () {
  'use strict';

  // Text placeholders sit inside double quotes; the host writes their values JSON-escaped.
  var ASSET_ORIGIN = "__MOXLIN_ASSET_ORIGIN__";
  var CLOSED_ERROR = 'The desktop bridge is closed.';

  // Only the application's own origin exactly: its http form ("http://app.localhost") is not
  // the application on this platform but whatever listens on loopback port 80.
  if (window !== window.top) return;
  if (window.location.origin !== ASSET_ORIGIN) return;

  var PORT = __MOXLIN_IPC_PORT__;
  var TOKEN = "__MOXLIN_IPC_TOKEN__";
  var LABEL = "__MOXLIN_WINDOW_LABEL__";

  var state = 'connecting'; // then 'open' or 'closed'
  var socket = null;
  var queued = []; // frames written before the socket opened
  var pending = new Map(); // call id -> {resolve, reject}
  var listeners = new Map(); // event name -> Map(listener id -> handler)
  var channels = new Map(); // channel id -> callback
  var nextCallId = 1;
  var nextListenerId = 1;
  var nextChannelId = 1;

  // A throwing page handler must not stop the delivery of later frames; report it the way the
  // browser reports an uncaught error instead.
  function runHandler(handler, value) {
    try {
      handler(value);
    } catch (error) {
      if (typeof reportError === 'function') reportError(error);
      else setTimeout(function () { throw error; });
    }
  }

  // --- frames ---------------------------------------------------------------------------------

  // Tag checks rather than instanceof, so buffers made in another realm (a frame, a test
  // harness) are recognised too.
  function isArrayBuffer(value) {
    return Object.prototype.toString.call(value) === '[object ArrayBuffer]';
  }

  function isBinary(value) {
    return ArrayBuffer.isView(value) || isArrayBuffer(value);
  }

  function bytesOf(value) {
    return ArrayBuffer.isView(value)
      ? new Uint8Array(value.buffer, value.byteOffset, value.byteLength)
      : new Uint8Array(value);
  }

  // 4-byte little-endian header length, the JSON header, then the raw body.
  function binaryFrame(header, body) {
    var headerBytes = new TextEncoder().encode(JSON.stringify(header));
    var bodyBytes = bytesOf(body);
    var frame = new Uint8Array(4 + headerBytes.length + bodyBytes.length);
    new DataView(frame.buffer).setUint32(0, headerBytes.length, true);
    frame.set(headerBytes, 4);
    frame.set(bodyBytes, 4 + headerBytes.length);
    return frame.buffer;
  }

  // Returns {header, body} or null when the frame is too short or its header is not JSON.
  function parseBinaryFrame(buffer) {
    if (buffer.byteLength < 4) return null;
    var length = new DataView(buffer).getUint32(0, true);
    if (4 + length > buffer.byteLength) return null;
    try {
      var header = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, length)));
      return { header: header, body: buffer.slice(4 + length) };
    } catch (_) {
      return null;
    }
  }

  function write(frame) {
    if (state === 'open') socket.send(frame);
    else queued.push(frame);
  }

  // --- host to page ---------------------------------------------------------------------------

  function settleCall(id, settle) {
    var call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    settle(call);
  }

  function deliverEvent(name, payload) {
    var handlers = listeners.get(name);
    if (!handlers) return;
    Array.from(handlers.values()).forEach(function (handler) {
      runHandler(handler, { event: name, payload: payload });
    });
  }

  function deliverChannel(id, message) {
    var callback = channels.get(id);
    if (callback) runHandler(callback, message);
  }

  function onText(text) {
    var frame;
    try {
      frame = JSON.parse(text);
    } catch (_) {
      return;
    }
    if (frame === null || typeof frame !== 'object') return;
    if (typeof frame.id === 'number') {
      settleCall(frame.id, function (call) {
        if ('err' in frame) call.reject(String(frame.err));
        else call.resolve(frame.ok === undefined ? null : frame.ok);
      });
    } else if (typeof frame.event === 'string') {
      deliverEvent(frame.event, frame.payload === undefined ? null : frame.payload);
    } else if (typeof frame.channel === 'number' && typeof frame.index === 'number') {
      deliverChannel(frame.channel, frame.end === true
        ? { index: frame.index, end: true }
        : { index: frame.index, message: frame.message });
    }
  }

  function onBinary(buffer) {
    var frame = parseBinaryFrame(buffer);
    if (!frame || frame.header === null || typeof frame.header !== 'object') return;
    var header = frame.header;
    if (typeof header.id === 'number') {
      settleCall(header.id, function (call) { call.resolve(frame.body); });
    } else if (typeof header.channel === 'number' && typeof header.index === 'number') {
      deliverChannel(header.channel, { index: header.index, message: frame.body });
    }
  }

  function onClosed() {
    if (state === 'closed') return;
    state = 'closed';
    queued = [];
    var calls = Array.from(pending.values());
    pending.clear();
    calls.forEach(function (call) { call.reject(CLOSED_ERROR); });
  }

  function connect() {
    try {
      socket = new WebSocket('ws://127.0.0.1:' + PORT + '/?token=' + TOKEN);
    } catch (_) {
      // A refused socket (for example by the page's policy) leaves a bridge that rejects calls.
      state = 'closed';
      return;
    }
    socket.binaryType = 'arraybuffer';
    socket.onopen = function () {
      state = 'open';
      var frames = queued;
      queued = [];
      frames.forEach(function (frame) { socket.send(frame); });
    };
    socket.onmessage = function (message) {
      if (typeof message.data === 'string') onText(message.data);
      else if (isArrayBuffer(message.data)) onBinary(message.data);
    };
    socket.onclose = onClosed;
  }

  // --- page API -------------------------------------------------------------------------------

  function encodeCall(id, cmd, args, options) {
    if (isBinary(args)) {
      var headers = options && options.headers ? options.headers : {};
      return binaryFrame({ id: id, cmd: cmd, headers: headers }, args);
    }
    return JSON.stringify({ id: id, cmd: cmd, args: args === undefined ? {} : args });
  }

  function invoke(cmd, args, options) {
    if (state === 'closed') return Promise.reject(CLOSED_ERROR);
    if (typeof cmd !== 'string' || cmd === '') return Promise.reject('A command name is required.');
    var id = nextCallId++;
    var frame;
    try {
      frame = encodeCall(id, cmd, args, options);
    } catch (_) {
      return Promise.reject('The arguments of ' + cmd + ' cannot be sent to the desktop host.');
    }
    return new Promise(function (resolve, reject) {
      pending.set(id, { resolve: resolve, reject: reject });
      write(frame);
    });
  }

  function listen(event, handler) {
    var id = nextListenerId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return id;
  }

  function unlisten(event, id) {
    var handlers = listeners.get(event);
    if (!handlers) return;
    handlers.delete(id);
    if (handlers.size === 0) listeners.delete(event);
  }

  // The callback receives {index, message} (message is an ArrayBuffer for raw frames) or
  // {index, end: true}, in arrival order.
  function registerChannel(onMessage) {
    var id = nextChannelId++;
    channels.set(id, onMessage);
    return id;
  }

  function unregisterChannel(id) {
    channels.delete(id);
  }

  connect();

  Object.defineProperty(window, '__MOXLIN_DESKTOP__', { value: true, writable: false, enumerable: false, configurable: false });
  Object.defineProperty(window, '__MOXLIN_IPC__', {
    value: Object.freeze({
      invoke: invoke,
      listen: listen,
      unlisten: unlisten,
      registerChannel: registerChannel,
      unregisterChannel: unregisterChannel,
      windowLabel: LABEL,
      webviewLabel: LABEL, // one webview per window
    }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
