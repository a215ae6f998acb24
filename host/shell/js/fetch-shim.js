// Routes fetch() of the asset origin through XMLHttpRequest.
//
// The webview refuses fetch() of a custom scheme ("URL scheme is not supported") while
// XMLHttpRequest of the same URL works, so requests to the asset origin are answered by an XHR
// and handed back as a real Response; every other URL goes to the native fetch untouched.
//
// The host prepends this file to the document-start script of bridge windows (a classic script);
// workers load it with `import "/__shell/fetch-shim.js"` before anything that fetches. It is a
// plain IIFE with no import or export so the same text works both ways.
(function () {
  'use strict';

  var scope = typeof self !== 'undefined' ? self : globalThis; // window or a worker's global
  var nativeFetch = scope.fetch;
  if (typeof nativeFetch !== 'function' || nativeFetch.moxlinAssetShim === true) return;

  // The custom scheme and its host; the http form of the origin goes through the network stack
  // and so needs no help.
  var ASSET_PROTOCOL = 'app:';
  var ASSET_HOST = 'localhost';

  // Statuses whose Response must not carry a body (the constructor throws otherwise).
  var NULL_BODY_STATUSES = [204, 205, 304];

  // The scheme handler cannot always set a content type; instantiateStreaming insists on
  // application/wasm, so the common kinds are filled in from the path when the reply has none.
  var TYPES_BY_EXTENSION = {
    wasm: 'application/wasm',
    js: 'text/javascript',
    mjs: 'text/javascript',
    json: 'application/json',
    html: 'text/html',
    css: 'text/css',
    svg: 'image/svg+xml',
  };

  function baseUrl() {
    return scope.document ? scope.document.baseURI : scope.location.href;
  }

  function assetUrl(input) {
    var text = typeof Request !== 'undefined' && input instanceof Request ? input.url : String(input);
    var url;
    try {
      url = new URL(text, baseUrl());
    } catch (_) {
      return null; // let the native fetch report the bad URL in its own words
    }
    return url.protocol === ASSET_PROTOCOL && url.host === ASSET_HOST ? url : null;
  }

  function abortReason(signal) {
    if (signal && signal.reason !== undefined) return signal.reason;
    return new DOMException('The operation was aborted.', 'AbortError');
  }

  function parseHeaders(raw) {
    var headers = new Headers();
    raw.split(/\r?\n/).forEach(function (line) {
      var colon = line.indexOf(':');
      if (colon <= 0) return;
      try {
        headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
      } catch (_) {
        // A header the Headers class rejects is dropped rather than failing the whole response.
      }
    });
    return headers;
  }

  function typeForPath(pathname) {
    var dot = pathname.lastIndexOf('.');
    if (dot < 0) return null;
    var type = TYPES_BY_EXTENSION[pathname.slice(dot + 1).toLowerCase()];
    return type || null;
  }

  function toResponse(xhr, request, url) {
    var headers = parseHeaders(xhr.getAllResponseHeaders());
    var finalUrl = new URL(xhr.responseURL || url.href);
    if (!headers.has('content-type')) {
      var guessed = typeForPath(finalUrl.pathname);
      if (guessed) headers.set('content-type', guessed);
    }
    var bodyless = request.method === 'HEAD' || NULL_BODY_STATUSES.indexOf(xhr.status) >= 0;
    var response = new Response(bodyless ? null : xhr.response, {
      status: xhr.status,
      statusText: xhr.statusText,
      headers: headers,
    });
    // Response.url is read-only and empty for constructed responses; callers resolve relative
    // URLs (module workers, wasm loaders) against it.
    Object.defineProperty(response, 'url', { value: finalUrl.href });
    return response;
  }

  function send(request, url, body) {
    return new Promise(function (resolve, reject) {
      var signal = request.signal;
      if (signal && signal.aborted) {
        reject(abortReason(signal));
        return;
      }
      var xhr = new XMLHttpRequest();
      var onAbort = function () {
        xhr.abort();
      };
      var settle = function (finish, value) {
        if (signal) signal.removeEventListener('abort', onAbort);
        finish(value);
      };
      xhr.open(request.method, url.href, true);
      xhr.responseType = 'arraybuffer';
      request.headers.forEach(function (value, name) {
        xhr.setRequestHeader(name, value);
      });
      xhr.onload = function () {
        // Status 0 (or anything Response cannot carry) means the request never got a real answer.
        if (xhr.status < 200 || xhr.status > 599) {
          settle(reject, new TypeError('Failed to fetch'));
          return;
        }
        try {
          settle(resolve, toResponse(xhr, request, url));
        } catch (error) {
          settle(reject, error);
        }
      };
      xhr.onerror = xhr.ontimeout = function () {
        settle(reject, new TypeError('Failed to fetch'));
      };
      xhr.onabort = function () {
        settle(reject, abortReason(signal));
      };
      if (signal) signal.addEventListener('abort', onAbort);
      xhr.send(body);
    });
  }

  function fetchAsset(input, init, url) {
    var request;
    try {
      // A Request keeps its own URL; text is passed resolved so the base is the one used above.
      request = new Request(input instanceof Request ? input : url.href, init);
    } catch (error) {
      return Promise.reject(error);
    }
    var hasBody = request.method !== 'GET' && request.method !== 'HEAD';
    var body = hasBody ? request.arrayBuffer() : Promise.resolve(null);
    return body.then(function (bytes) {
      return send(request, url, bytes);
    });
  }

  var shimmedFetch = function fetch(input, init) {
    var url = assetUrl(input);
    return url ? fetchAsset(input, init, url) : nativeFetch.call(scope, input, init);
  };
  Object.defineProperty(shimmedFetch, 'moxlinAssetShim', { value: true });
  Object.defineProperty(scope, 'fetch', { value: shimmedFetch, writable: true, configurable: true, enumerable: true });
})();
