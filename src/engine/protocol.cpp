/*
 * Builds and reads the JSON headers of the frames that pass between the app and an engine. Each
 * builder starts from header_of, which sets the kind and, except in a handshake, the request's id,
 * then adds its own members. On the receiving side frame_kind and frame_id tell what a frame is
 * and which request it belongs to; read_handshake, read_work_place and read_answer then unpack it.
 * The readers test members for presence and type before using them, and nothing is kept between
 * calls.
 */
#include "engine/protocol.h"

#include <array>
#include <utility>

namespace qm::engine {
namespace {

// Used in both directions, by kind_name and frame_kind. A new FrameKind needs a row here, or it is
// sent as "unknown", which frame_kind refuses.
constexpr std::array<std::pair<FrameKind, std::string_view>, 7> kKindNames{{
    {FrameKind::Handshake, "handshake"},
    {FrameKind::Request, "request"},
    {FrameKind::Progress, "progress"},
    {FrameKind::Answer, "answer"},
    {FrameKind::Cancel, "cancel"},
    {FrameKind::Ask, "ask"},
    {FrameKind::Reply, "reply"},
}};

Json header_of(FrameKind kind) {
  Json header = json_object(5);
  header["kind"] = kind_name(kind);
  return header;
}

Json header_of(FrameKind kind, RequestId id) {
  Json header = header_of(kind);
  header["id"] = id;
  return header;
}

}  // namespace

std::string_view kind_name(FrameKind kind) {
  for (const auto& [known, name] : kKindNames) {
    if (known == kind) return name;
  }
  return "unknown";
}

// A missing kind, one that is not a string and an unlisted name all end in the same error.
Result<FrameKind> frame_kind(const Json& header) {
  auto found = header.find("kind");
  if (found != header.end() && found->is_string()) {
    for (const auto& [kind, name] : kKindNames) {
      if (found->get_ref<const std::string&>() == name) return kind;
    }
  }
  return fail("a message of no known kind");
}

Result<RequestId> frame_id(const Json& header) {
  auto found = header.find("id");
  if (found != header.end()) {
    if (auto id = json_integer<RequestId>(*found)) return *id;
  }
  return fail("a message without a request number");
}

Json handshake_header(const Result<void>& engine_bound) {
  Json header = header_of(FrameKind::Handshake);
  if (engine_bound) {
    header["ok"] = true;
  } else {
    header["error"] = engine_bound.error();
  }
  return header;
}

Json request_header(RequestId id, std::string_view op, const Json& args) {
  Json header = header_of(FrameKind::Request, id);
  header["op"] = op;
  header["args"] = args;
  return header;
}

Json ask_header(RequestId id, const Json& ask) {
  Json header = header_of(FrameKind::Ask, id);
  header["ask"] = ask;
  return header;
}

Json reply_header(RequestId id, const Json& reply) {
  Json header = header_of(FrameKind::Reply, id);
  header["reply"] = reply;
  return header;
}

Json progress_header(RequestId id, const WorkPlace& place, const std::optional<Json>& event) {
  Json header = header_of(FrameKind::Progress, id);
  header["file"] = place.file;
  header["page"] = place.page;
  if (event) header["event"] = *event;
  return header;
}

// A success carries only "ok", a failure "error" and perhaps "failure", so read_answer can tell
// them apart by the presence of "error".
Json answer_header(RequestId id, const Outcome<Json>& outcome) {
  Json header = header_of(FrameKind::Answer, id);
  if (outcome) {
    header["ok"] = *outcome;
    return header;
  }
  const Error& error = outcome.error();
  header["error"] = error.message;
  // Its kind and place beside it, under a name of their own: the header's
  // "kind" is the frame's.
  if (!error.is(ErrorKind::Internal) || error.doc || !error.path.empty() || error.page) {
    header["failure"] = to_json(error);
  }
  return header;
}

Json cancel_header(RequestId id) {
  return header_of(FrameKind::Cancel, id);
}

namespace {

std::optional<std::string> error_member(const Json& header) {
  auto found = header.find("error");
  // An "error" that is not a string counts as absent, so the callers go on to look for "ok".
  if (found == header.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

Result<void> read_handshake(const Json& header) {
  if (auto error = error_member(header)) return fail(*error);
  auto ok = header.find("ok");
  // Only the boolean true passes: false or a number is refused like a missing "ok".
  if (ok == header.end() || *ok != true) return fail("a handshake without a verdict");
  return {};
}

std::optional<WorkPlace> read_work_place(const Json& header) {
  auto file = header.find("file");
  auto page = header.find("page");
  if (file == header.end() || !file->is_string() || page == header.end()) return std::nullopt;
  auto number = json_integer<std::uint32_t>(*page);
  if (!number) return std::nullopt;
  return WorkPlace{file->get<std::string>(), *number};
}

// Undoes answer_header. "error" is looked at first and wins over an "ok" beside it. Each member of
// "failure" is optional, and one of the wrong type is skipped, so the message still reaches the
// caller.
Outcome<Json> read_answer(const Json& header) {
  if (auto message = error_member(header)) {
    Error error(*message);
    auto about = header.find("failure");
    if (about != header.end() && about->is_object()) {
      if (auto kind = about->find("kind"); kind != about->end() && kind->is_string()) {
        // A kind name this side does not know falls back to Internal.
        error.kind = error_kind_named(kind->get<std::string>()).value_or(ErrorKind::Internal);
      }
      if (auto doc = about->find("doc"); doc != about->end() && doc->is_number_unsigned()) {
        error.doc = doc->get<std::uint32_t>();
      }
      if (auto path = about->find("path"); path != about->end() && path->is_string()) {
        error.path = path->get<std::string>();
      }
      if (auto page = about->find("page"); page != about->end() && page->is_number_unsigned()) {
        error.page = page->get<std::uint16_t>();
      }
    }
    return failure(std::move(error));
  }
  auto ok = header.find("ok");
  // Only presence counts: {"id":7,"ok":null} is a success whose value is null.
  if (ok == header.end()) return fail("an answer without a value");
  return *ok;
}

}  // namespace qm::engine
