/*
 * Takes over GTK's drag signals on the web view for drags that offer a URI list, and turns them
 * into page events. Motion and leave switch the hover state, a drop requests the data, and the
 * data handler receives it, closes the drag and sends the paths. Other drags are left to the
 * handlers that follow.
 */
#include "shell/file_drop.h"

#include "shell/callback_guard.h"
#include "shell/page_events.h"
#include "util/unicode.h"

namespace qm::shell {
namespace {

bool carries_files(GdkDragContext* context) {
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    // Atoms are interned, so equal names have equal pointers and no text is compared.
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  }
  return false;
}

std::vector<std::string> dropped_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
  for (char** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    g_autofree char* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (path != nullptr) paths.emplace_back(path);
  }
  return paths;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  return guard_callback("A drag over the window", [&]() -> gboolean {
    if (!carries_files(context)) return FALSE;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    deliver_page_event(WEBKIT_WEB_VIEW(widget), "file-hover", true);
    return TRUE;
  });
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  guard_callback("A drag leaving the window", [&] {
    if (carries_files(context)) deliver_page_event(WEBKIT_WEB_VIEW(widget), "file-hover", false);
  });
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  return guard_callback("A drop on the window", [&]() -> gboolean {
    if (!carries_files(context)) return FALSE;
    // Only asks for the data, which arrives later in on_data. Returning TRUE claims the drop, so
    // the drag stays open until gtk_drag_finish.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
  });
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
             guint time, gpointer) {
  guard_callback("Dropped files", [&] {
    if (!carries_files(context)) return;
    // This signal has no return value to claim it with, so the emission is stopped to keep the web
    // view's own handler from taking the same data.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    auto paths = dropped_paths(data);
    // TRUE reports success and FALSE tells the source not to delete its files: the drop is a copy.
    gtk_drag_finish(context, TRUE, FALSE, time);
    auto* view = WEBKIT_WEB_VIEW(widget);
    deliver_page_event(view, "file-hover", false);
    deliver_dropped_files(view, paths);
  });
}

}  // namespace

// A file name may be any bytes; the page gets valid text, so a name that is
// not UTF-8 fails to open there instead of failing here.
void deliver_dropped_files(WebKitWebView* view, const std::vector<std::string>& paths) {
  Json texts = Json::array();
  for (const std::string& path : paths) texts.push_back(valid_utf8(path));
  deliver_page_event(view, "file-drop", texts);
}

void handle_file_drops(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), nullptr);
}

}  // namespace qm::shell
