/*
 * Builds a WebKit view for the page and wires it to its surroundings. create_web_view() sets up a
 * context with its own storage, answers the page and ipc schemes there, and makes the view on top
 * of it. From then on WebKit drives the code: navigations arrive at on_decide_policy(), which
 * keeps page addresses in the view and passes web, mail and telephone links to the desktop. With
 * automation allowed, a starting session connects on_automation_web_view() and is given this same
 * view.
 */
#include "shell/web_view.h"

#include <string>
#include <string_view>

#include "shell/app_config.h"
#include "shell/callback_guard.h"
#include "shell/page_assets.h"

namespace qm::shell {
namespace {

bool is_page_address(std::string_view uri) {
  return uri.starts_with(std::string(kPageOrigin) + "/");
}

// Web, mail and telephone links leave the application for the desktop's opener.
void open_outside(std::string_view uri) {
  // An address with another scheme, such as "file:", matches no entry and is dropped without a
  // word, as is an empty one.
  for (std::string_view scheme : {"https:", "http:", "mailto:", "tel:"}) {
    if (uri.starts_with(scheme)) {
      g_app_info_launch_default_for_uri(std::string(uri).c_str(), nullptr, nullptr);
      return;
    }
  }
}

// Lets the page's own addresses load in the view and sends every other
// navigation to the opener or nowhere.
void decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A missing address becomes an empty one, which is neither the page's nor fit for the opener, so
  // the navigation is ignored.
  std::string_view target = uri ? uri : "";
  // A request for a new window fails this test even when it names a page address, so no second
  // view comes of it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_address(target)) {
    webkit_policy_decision_use(decision);
  } else {
    open_outside(target);
    webkit_policy_decision_ignore(decision);
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Other decisions, such as those about responses, are left to WebKit's default handling. The
  // cast in decide_navigation() is valid only for the two types let through here.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  bool decided = guard_callback("Deciding a navigation", [&] {
    decide_navigation(decision, type);
    return true;
  });
  // Undecided, WebKit would let the navigation go ahead.
  if (!decided) webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returns the existing view instead of making a new one. WebKit accepts it because it was
// constructed as controlled by automation.
WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer view) {
  return guard_callback("Handing the view to automation", [view] { return WEBKIT_WEB_VIEW(view); });
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  guard_callback("Starting an automation session", [&] {
    // The driver matches the browser name a client asks for against this information, so it is set
    // as soon as the session starts.
    g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
    webkit_application_info_set_name(info, kWindowTitle);
    webkit_automation_session_set_application_info(session, info);
    // Disconnected when the view goes away, which the session may outlive.
    g_signal_connect_object(session, "create-web-view", G_CALLBACK(on_automation_web_view), view,
                            static_cast<GConnectFlags>(0));
  });
}

// Tells the page it runs inside the shell before any of its scripts run.
WebKitUserContentManager* shell_marker() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string source =
      "window.__quillmarchShell = Object.freeze({ ipc: '" + std::string(kIpcOrigin) + "' });";
  // Restricted to the top frame, so embedded frames do not get the marker.
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  return manager;
}

}  // namespace

WebKitWebView* create_web_view(IpcBridge& bridge, const std::filesystem::path& data_folder,
                               Automation automation) {
  std::string data = (data_folder / "data").string();
  std::string cache = (data_folder / "cache").string();
  g_autoptr(WebKitWebsiteDataManager) storage = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                   "base-cache-directory", cache.c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(storage);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The page calls the ipc scheme across origins, which needs CORS enabled. Marking both schemes
  // secure keeps WebKit from treating them as insecure content.
  for (const char* scheme : {kPageScheme, kIpcScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(
      context, kPageScheme,
      [](WebKitURISchemeRequest* request, gpointer) {
        guard_callback("Serving the page", [request] { serve_page_asset(request); });
      },
      nullptr, nullptr);
  // The context holds only the bridge's address and no destroy callback, so the bridge must
  // outlive the requests delivered to it.
  webkit_web_context_register_uri_scheme(context, kIpcScheme, &IpcBridge::handle, &bridge, nullptr);

  g_autoptr(WebKitUserContentManager) content = shell_marker();
  bool automated = automation == Automation::Allowed;
  // These three properties can be set only at construction, so the context, the marker script and
  // the automation choice must be ready by now. The new view has a floating reference, which the
  // container it is added to takes over.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content,
                                            "is-controlled-by-automation", automated, nullptr));
  g_object_unref(context);  // the view keeps it

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);

  if (automated) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // The context may outlive the view: disconnected when the view goes away.
    g_signal_connect_object(context, "automation-started", G_CALLBACK(on_automation_started), view,
                            static_cast<GConnectFlags>(0));
  }
  bridge.trust(view);
  return view;
}

}  // namespace qm::shell
