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
  var awaitingBody = null; // a header frame whose raw body is the next binary frame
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

  // A raw body leaves as binary frames of at most this many bytes, each a view into the caller's
  // buffer (no combined copy), so the host can pass the first bytes on while the rest still come.
  var BODY_FRAME_BYTES = 1024 * 1024;

  // Frames of one call go out back to back: nothing can come between a header and its body.
  function write(frames) {
    frames.forEach(function (frame) {
      if (state === 'open') socket.send(frame);
      // Held until the socket opens: a copy, since the caller may reuse its buffer meanwhile.
      else queued.push(typeof frame === 'string' ? frame : frame.slice());
    });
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
    // The host sends a body right after its header; a header left without one is dropped.
    awaitingBody = null;
    var frame;
    try {
      frame = JSON.parse(text);
    } catch (_) {
      return;
    }
    if (frame === null || typeof frame !== 'object') return;
    if (typeof frame.body === 'number') {
      awaitingBody = frame;
    } else if (typeof frame.id === 'number') {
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

  // The body of the header before it, handed over as the very ArrayBuffer the socket made.
  function onBinary(buffer) {
    var header = awaitingBody;
    awaitingBody = null;
    if (!header || buffer.byteLength !== header.body) return;
    if (typeof header.id === 'number') {
      settleCall(header.id, function (call) { call.resolve(buffer); });
    } else if (typeof header.channel === 'number' && typeof header.index === 'number') {
      deliverChannel(header.channel, { index: header.index, message: buffer });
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

  // The frames of one call: a JSON text frame, and for raw bytes the binary frames of the body
  // the text frame announces (none for an empty body).
  function encodeCall(id, cmd, args, options) {
    var headers = options && options.headers ? options.headers : undefined;
    if (isBinary(args)) {
      var bytes = bytesOf(args);
      var frames = [JSON.stringify({ id: id, cmd: cmd, headers: headers || {}, body: bytes.byteLength })];
      for (var at = 0; at < bytes.byteLength; at += BODY_FRAME_BYTES) {
        frames.push(bytes.subarray(at, Math.min(at + BODY_FRAME_BYTES, bytes.byteLength)));
      }
      return frames;
    }
    var call = { id: id, cmd: cmd, args: args === undefined ? {} : args };
    if (headers) call.headers = headers;
    return [JSON.stringify(call)];
  }

  function invoke(cmd, args, options) {
    if (state === 'closed') return Promise.reject(CLOSED_ERROR);
    if (typeof cmd !== 'string' || cmd === '') return Promise.reject('A command name is required.');
    var id = nextCallId++;
    var frames;
    try {
      frames = encodeCall(id, cmd, args, options);
    } catch (_) {
      return Promise.reject('The arguments of ' + cmd + ' cannot be sent to the desktop host.');
    }
    return new Promise(function (resolve, reject) {
      pending.set(id, { resolve: resolve, reject: reject });
      write(frames);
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
