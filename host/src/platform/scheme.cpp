// The custom scheme: answers requests for the host's own origin from the embedded store,
// with each document's content security policy.
#include <string>
#include <string_view>

#include "platform/runtime.hpp"
#include "util/owned.hpp"

namespace nuvo::platform {
namespace {

// Ends the request with a GIO not-found error; the Owned wrapper frees the error once WebKit has
// finished with it.
void finish_not_found(WebKitURISchemeRequest* request) {
  Owned<GError, g_error_free> error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// WebKit calls this for every request on the registered scheme; data is the Runtime handed over in
// register_scheme, which lives for the whole of run().
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* rt = static_cast<Runtime*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only the host's own origin is served; "nuvo://elsewhere/" is not ours to answer.
  std::string_view u = uri ? uri : "";
  std::string prefix = std::string(config::kOrigin) + "/";
  // The bare origin or anything under it passes; the trailing slash in the prefix stops an address
  // that only begins with the origin's text, such as the origin followed by "x/", from matching.
  if (u != config::kOrigin && u.rfind(prefix, 0) != 0) {
    finish_not_found(request);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A null path resolves as the empty string, and anything the store cannot resolve is answered as
  // not found.
  auto asset = store::resolve_asset(rt->context->assets, path ? path : "");
  if (!asset) {
    finish_not_found(request);
    return;
  }
#if NUVO_TEST_HOOKS
  note_served(path ? path : "", asset->key);
#endif
  // The body moves to the heap so the GBytes can point at it without a copy; the free function
  // deletes it when the last reference to the bytes goes.
  auto* body = new std::string(std::move(asset->body));
  // Read here, before ownership of body passes to the bytes.
  const auto size = static_cast<gint64>(body->size());
  Owned<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
  Owned<GInputStream, g_object_unref> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  Owned<WebKitURISchemeResponse, g_object_unref> response(webkit_uri_scheme_response_new(stream.get(), size));
  std::string content_type(asset->media_type);
  // Only the part before the first ';' is the response's type, so "text/html; charset=utf-8" gives
  // "text/html"; the full value still goes out as the Content-Type header.
  std::string mime = content_type.substr(0, content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (asset->policy) soup_message_headers_append(headers, "Content-Security-Policy", asset->policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_scheme(Runtime& rt, WebKitWebContext* context) {
  std::string scheme(config::kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &on_scheme_request, &rt, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace nuvo::platform
