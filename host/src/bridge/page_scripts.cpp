/*
 * Holds the injected scripts as raw string literals and builds the script that delivers one event.
 * The page bridge and the relay talk only through three document events: calls go out as "id\ncall
 * JSON" on nuvo-bridge:call, the relay posts the JSON to the message handler and answers with
 * "id\nreply JSON" on nuvo-bridge:reply, and events come in through __nuvoDeliver as
 * nuvo-bridge:event. Both scripts must agree on these event names and on the newline framing.
 */
#include "bridge/page_scripts.hpp"

namespace nuvo::bridge {

// Returns a view of a string literal, which has static storage, so callers may keep it.
std::string_view page_bridge_script() {
  return R"JS((function () {
  'use strict';
  if (window.__NUVO__) return;
  var CALL = 'nuvo-bridge:call', REPLY = 'nuvo-bridge:reply', EVENT = 'nuvo-bridge:event';
  var doc = document;
  // Ids are unique to this document, so a reply meant for a page that has since been
  // replaced can never settle a call of the new one.
  var documentKey = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var nextCall = 1, nextListener = 1;
  var pending = new Map();
  var listeners = new Map();

  // A reply arrives as "<call id>\n<reply JSON>": the relay names the call it answers even
  // when the host could not read the call (too large, malformed) and so knows no id.
  doc.addEventListener(REPLY, function (e) {
    var text = e.detail;
    if (typeof text !== 'string') return;
    var cut = text.indexOf('\n');
    var waiter = pending.get(text.slice(0, cut));
    if (cut < 0 || !waiter) return;
    pending.delete(text.slice(0, cut));
    var reply;
    try { reply = JSON.parse(text.slice(cut + 1)); } catch (_) { reply = { ok: false, error: 'The reply could not be read.' }; }
    if (reply && reply.ok) waiter.resolve(reply.value === undefined ? null : reply.value);
    else waiter.reject(reply ? reply.error : 'The reply could not be read.');
  });

  doc.addEventListener(EVENT, function (e) {
    var message;
    try { message = JSON.parse(e.detail); } catch (_) { return; }
    listeners.forEach(function (l, id) {
      if (l.event !== message.event) return;
      try { l.handler({ event: message.event, id: id, payload: message.payload }); }
      catch (err) { console.error(err); }
    });
  });

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = documentKey + ':' + nextCall++;
      var text;
      try { text = JSON.stringify({ id: id, cmd: cmd, args: args === undefined ? {} : args }); }
      catch (err) { reject(String(err && err.message || err)); return; }
      pending.set(id, { resolve: resolve, reject: reject });
      doc.dispatchEvent(new CustomEvent(CALL, { detail: id + '\n' + text }));
    });
  }

  function unlisten(event, id) {
    listeners.delete(id);
    return invoke('event.unlisten', { event: event, id: id });
  }

  // Resolves to a function that removes the listener.
  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('A listener must be a function.');
    var id = nextListener++;
    listeners.set(id, { event: event, handler: handler });
    return invoke('event.listen', { event: event, id: id }).then(
      function () { return function () { return unlisten(event, id); }; },
      function (err) { listeners.delete(id); throw err; });
  }

  function emit(event, payload) {
    return invoke('event.emit', { event: event, payload: payload === undefined ? null : payload });
  }

  function emit_to(target, event, payload) {
    return invoke('event.emit_to', { target: target, event: event, payload: payload === undefined ? null : payload });
  }

  var fixed = { value: null, enumerable: false, configurable: false, writable: false };
  fixed.value = Object.freeze({
    invoke: invoke,
    event: Object.freeze({ listen: listen, unlisten: unlisten, emit: emit, emit_to: emit_to })
  });
  Object.defineProperty(window, '__NUVO__', fixed);
  fixed.value = true;
  Object.defineProperty(window, '__NUVO_DESKTOP__', fixed);

  function mark() { doc.documentElement.setAttribute('data-nuvo-desktop', ''); }
  // At document start there is no <html> yet; mark it the moment the parser creates it,
  // before any of the page's own scripts run.
  if (doc.documentElement) mark();
  else new MutationObserver(function (_, observer) {
    if (!doc.documentElement) return;
    observer.disconnect();
    mark();
  }).observe(doc, { childList: true });
})();)JS";
}

// Installs nothing when the message handler is absent. A reply that is not a string is serialised
// again, and a rejected post becomes an ok:false reply, so every relayed call still settles.
std::string_view relay_script() {
  return R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var host = handlers && handlers.nuvo;
  if (!host) return;
  var doc = document;
  function answer(id, text) { doc.dispatchEvent(new CustomEvent('nuvo-bridge:reply', { detail: id + '\n' + text })); }
  // A call arrives as "<call id>\n<call JSON>"; only the JSON goes to the host.
  doc.addEventListener('nuvo-bridge:call', function (e) {
    var detail = e.detail;
    if (typeof detail !== 'string') return;
    var cut = detail.indexOf('\n');
    if (cut < 0) return;
    var id = detail.slice(0, cut);
    host.postMessage(detail.slice(cut + 1)).then(
      function (reply) { answer(id, typeof reply === 'string' ? reply : JSON.stringify(reply)); },
      function (err) { answer(id, JSON.stringify({ ok: false, error: String(err && err.message || err) })); });
  });
  window.__nuvoDeliver = function (text) {
    doc.dispatchEvent(new CustomEvent('nuvo-bridge:event', { detail: text }));
  };
})();)JS";
}

// Listens in the capture phase to see clicks before page handlers, and walks up from the target to
// the nearest <a>. Only target "_blank" links to http(s), mailto or tel are stopped and sent to
// shell.open, whose refusal is swallowed.
std::string_view link_interception_script() {
  return R"JS((function () {
  'use strict';
  document.addEventListener('click', function (e) {
    var node = e.target;
    while (node && !(node.nodeType === 1 && node.localName === 'a')) node = node.parentNode;
    if (!node) return;
    var href = node.href;
    if (typeof href !== 'string' || href === '' || node.target !== '_blank') return;
    if (!/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
    e.preventDefault();
    var bridge = window.__NUVO__;
    if (bridge) bridge.invoke('shell.open', { path: href }).catch(function () {});
  }, true);
})();)JS";
}

// Builds the message, then dumps it again as a JSON string, which makes it a script string
// literal: event "x" with payload 1 gives window.__nuvoDeliver &&
// window.__nuvoDeliver("{\"event\":\"x\",\"payload\":1}");
std::string event_delivery_script(std::string_view event, const nlohmann::json& payload) {
  std::string message = nlohmann::json{{"event", event}, {"payload", payload}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  // JSON text is a valid script string literal (U+2028 and U+2029 included since ES2019).
  return "window.__nuvoDeliver && window.__nuvoDeliver(" + nlohmann::json(message).dump() + ");";
}

}  // namespace nuvo::bridge
