// The window's navigation policy, applied to every navigation and new-window request the
// web view asks about (the rule itself is bridge::navigation_for), and its answer to the
// page's requests for devices (bridge::grants_device).
#include <string>

#include "bridge/commands.hpp"
#include "bridge/navigation.hpp"
#include "platform/runtime.hpp"
#include "util/log.hpp"

namespace nuvo::platform {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;  // responses keep WebKit's default handling
  auto* rt = static_cast<Runtime*>(data);
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = raw ? raw : "";
#if NUVO_TEST_HOOKS
  // A load the test hooks asked for themselves (a foreign document, to check it gets no
  // bridge) is the host's own doing, not the page's.
  if (!new_window && rt->host_load_pending) {
    rt->host_load_pending = false;
    webkit_policy_decision_use(decision);
    return TRUE;
  }
#else
  (void)rt;
#endif
  switch (bridge::navigation_for(uri, new_window)) {
    case bridge::Navigation::Stay: webkit_policy_decision_use(decision); break;
    case bridge::Navigation::OpenExternally:
      webkit_policy_decision_ignore(decision);
      if (auto error = launch_detached(*bridge::external_url_command(uri)))
        log::error("could not open a web address in the system browser (" + *error + ")");
      break;
    case bridge::Navigation::Refuse:
      webkit_policy_decision_ignore(decision);
      log::error(bridge::refused_navigation_message(uri, new_window));
      break;
  }
  return TRUE;
}

// Without an answer WebKit leaves a recording request pending, and the page's "Record" waits
// for ever; every request gets a decision here.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  // Listing the devices comes first: a page that may record may also see which microphones exist.
  const bool capture =
      WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request);
  const char* raw = webkit_web_view_get_uri(view);
  if (bridge::grants_device(raw ? raw : "", capture ? bridge::DeviceRequest::Capture : bridge::DeviceRequest::Other)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// Never reached while new-window requests are ignored above; a second window would have no
// navigation policy, so none is made even if WebKit asks.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void enforce_navigation_policy(Runtime& rt) {
  g_signal_connect(rt.view, "decide-policy", G_CALLBACK(&on_decide_policy), &rt);
  g_signal_connect(rt.view, "create", G_CALLBACK(&on_create), &rt);
  g_signal_connect(rt.view, "permission-request", G_CALLBACK(&on_permission_request), &rt);
}

}  // namespace nuvo::platform
