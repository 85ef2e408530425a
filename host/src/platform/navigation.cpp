// The window's navigation policy, applied to every navigation and new-window request the
// web view asks about (the rule itself is bridge::navigation_for).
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

// Never reached while new-window requests are ignored above; a second window would have no
// navigation policy, so none is made even if WebKit asks.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void enforce_navigation_policy(Runtime& rt) {
  g_signal_connect(rt.view, "decide-policy", G_CALLBACK(&on_decide_policy), &rt);
  g_signal_connect(rt.view, "create", G_CALLBACK(&on_create), &rt);
}

}  // namespace nuvo::platform
