/*
 * Holds one scheme request and sends its single response. Every kind of answer is turned into
 * bytes, a status and a content type, and goes out through finish, which ignores all but the
 * first. A reply destroyed unanswered sends an error, so the page's call still ends.
 */
#include "shell/ipc_reply.h"

#include "shell/app_config.h"
#include "shell/page_json.h"
#include "wire/contract.h"

namespace qm::shell {

IpcReply::IpcReply(WebKitURISchemeRequest* request)
    : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

IpcReply::~IpcReply() {
  // A call dropped without an answer would leave the page waiting forever.
  if (!finished_) {
    // Guarded because an exception leaving a destructor ends the program. The request is released
    // only afterwards, since the error is still sent through it.
    guard_callback("Answering a dropped call",
                   [this] { error("The call was dropped without an answer."); });
  }
  g_object_unref(request_);
}

void IpcReply::finish(int status, const char* content_type, GBytes* body) {
  // A call is answered once; a late second answer has no one to go to.
  if (finished_) return;
  finished_ = true;
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(body);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  // The response takes ownership of these headers, so they are not freed here.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  // The page's scheme differs from the ipc scheme, which makes its calls cross-origin; without
  // this header the page could not read the answer.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request_, response);
}

void IpcReply::json_text(std::string text) {
  // Moved to the heap so that large text is not copied: the GBytes points into the string and
  // deletes it with its last reference.
  auto* owned = new std::string(std::move(text));
  g_autoptr(GBytes) body = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer s) { delete static_cast<std::string*>(s); }, owned);
  finish(200, "application/json", body);
}

void IpcReply::json(const Json& value) {
  json_text(page_json(value));
}

void IpcReply::jpeg(const commands::Bytes& bytes) {
  // Copied, because the answer belongs to the caller and the response may be read after it is
  // gone.
  g_autoptr(GBytes) body = g_bytes_new(bytes.data(), bytes.size());
  finish(200, "image/jpeg", body);
}

void IpcReply::error(const Error& failure) {
  std::string text = page_json(to_json(failure));
  g_autoptr(GBytes) body = g_bytes_new(text.data(), text.size());
  finish(400, "application/json", body);
}

void IpcReply::answer(const commands::Answer& answer) {
  if (!answer) {
    error(answer.error());
    return;
  }
  if (const auto* bytes = std::get_if<commands::Bytes>(&*answer)) {
    jpeg(*bytes);
  } else if (const auto* text = std::get_if<commands::JsonText>(&*answer)) {
    json_text(text->text);
  } else {
    json(std::get<Json>(*answer));
  }
}

}  // namespace qm::shell
