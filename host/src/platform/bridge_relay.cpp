// The script bridge: the relay, page and link scripts injected into our documents, the
// message handler that answers the relay, and events delivered back to the page.
#include <string>
#include <string_view>

#include "bridge/page_scripts.hpp"
#include "platform/runtime.hpp"
#include "util/owned.hpp"

namespace nuvo::platform {
namespace {

bool current_page_is_ours(const Runtime& rt) {
  const char* uri = rt.view ? webkit_web_view_get_uri(rt.view) : nullptr;
  return uri && bridge::is_of_origin(uri, config::kOrigin);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  // The handler exists only in the relay's world, which is injected only into the top
  // frame of our own documents; the document's address is what WebKit reports, not
  // anything the page says about itself.
  const char* uri = webkit_web_view_get_uri(rt->view);
  bridge::Caller caller{rt->context->window.label, uri ? uri : "", true};
  std::string text;
  if (jsc_value_is_string(value)) {
    g_autofree char* s = jsc_value_to_string(value);
    text = s ? s : "";
  }
  webkit_script_message_reply_ref(reply);
  // The reply is a string value made in the message's own context (a JavaScriptCore
  // context of our own in this process would stall the web process's start).
  auto* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  rt->dispatcher.handle(caller, text, [reply, js](std::string answer) {
    Owned<GBytes, g_bytes_unref> bytes(g_bytes_new(answer.data(), answer.size()));
    Owned<JSCValue, g_object_unref> v(jsc_value_new_string_from_bytes(js, bytes.get()));
    webkit_script_message_reply_return_value(reply, v.get());
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
  return TRUE;
}

void add_user_script(WebKitUserContentManager* manager, std::string_view source, WebKitUserContentInjectedFrames frames,
                     const char* world, bool own_origin_only) {
  std::string own = std::string(config::kOrigin) + "/*";
  const gchar* allow[] = {own.c_str(), nullptr};
  std::string code(source);
  Owned<WebKitUserScript, webkit_user_script_unref> script(
      world ? webkit_user_script_new_for_world(code.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               own_origin_only ? allow : nullptr, nullptr)
            : webkit_user_script_new(code.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                     own_origin_only ? allow : nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

void install_bridge(Runtime& rt, WebKitUserContentManager* manager) {
  std::string world(bridge::kRelayWorld);
  std::string handler(bridge::kMessageHandler);
  add_user_script(manager, bridge::relay_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, world.c_str(), true);
  add_user_script(manager, bridge::page_bridge_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr, true);
  add_user_script(manager, bridge::link_interception_script(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr, false);
  std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&on_script_message), &rt);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), world.c_str());
}

void WebKitServices::deliver_event(std::string_view event, const nlohmann::json& payload) {
  // A page that has been navigated elsewhere hears nothing from the host.
  if (!current_page_is_ours(rt_)) return;
  std::string script = bridge::event_delivery_script(event, payload);
  std::string world(bridge::kRelayWorld);
  webkit_web_view_evaluate_javascript(rt_.view, script.c_str(), static_cast<gssize>(script.size()), world.c_str(),
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace nuvo::platform
