/*
 * Serves the page's files from resources compiled into the program. A request's path is appended
 * to a fixed resource root and looked up; a hit is streamed back with its content type and
 * security headers, and a miss finishes the request with an error.
 */
#include "shell/page_assets.h"

#include <string>
#include <string_view>

#include "shell/app_config.h"

namespace qm::shell {
namespace {

// Suffixes match case as written. Responses carry "nosniff", so a new kind of asset needs its own
// line here rather than relying on the fallback.
const char* content_type(std::string_view path) {
  auto ends_with = [&](std::string_view suffix) { return path.ends_with(suffix); };
  if (ends_with(".html")) return "text/html; charset=utf-8";
  if (ends_with(".js")) return "text/javascript; charset=utf-8";
  if (ends_with(".css")) return "text/css; charset=utf-8";
  if (ends_with(".svg")) return "image/svg+xml";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".woff2")) return "font/woff2";
  if (ends_with(".json")) return "application/json";
  return "application/octet-stream";
}

void not_found(WebKitURISchemeRequest* request) {
  g_autoptr(GError) error =
      g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No such page resource");
  webkit_uri_scheme_request_finish_error(request, error);
}

}  // namespace

void serve_page_asset(WebKitURISchemeRequest* request) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  // The page's bare address gets the start page. The path keeps its leading slash when joined to
  // the root: "/app.js" becomes the root followed by "/app.js".
  if (path.empty() || path == "/") path = "/index.html";
  // Resource lookups are exact names, so ".." finds nothing outside the page.
  std::string resource = std::string(kPageResourceRoot) + path;
  g_autoptr(GBytes) bytes =
      g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) {
    not_found(request);
    return;
  }

  // The stream holds its own reference to the bytes, so they outlast this function while the
  // response is still being read.
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, content_type(path));
  // Not an autoptr like its neighbours, because the response becomes the owner below; freeing it
  // here too would free it twice.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type(path));
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace qm::shell
