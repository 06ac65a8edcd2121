#pragma once

// How the app talks to its PDF engine processes.
//
// PDFium parses untrusted files and is not thread-safe, so the app never
// calls it itself: it starts the same executable as `quillmarch engine`
// (engine_main.h), one per core (engine_pool.h), and sends each one a
// request at a time over a Unix socket pair whose engine end is descriptor
// kEngineSocketFd. An engine that loops or crashes costs only its request:
// the pool's watchdog kills it and starts a fresh one.
//
// The socket is SOCK_STREAM, not SOCK_SEQPACKET: a packet must fit the
// socket's send buffer in one piece, and answers (page images, scan hits,
// documents) are often larger. Frames carry their own lengths instead.
//
// A frame, every integer little-endian:
//
//   u32 magic        "QMF1", so a peer speaking anything else is refused at once
//   u32 header size  bytes of JSON text, 1..kMaxHeaderBytes
//   u64 body size    raw bytes after the header, 0..kMaxBodyBytes
//   header           a JSON object; its "kind" says which frame it is
//   body             raw bytes: a JPEG, a PDF, or JSON text too large to parse twice
//
// A reader refuses a frame whose declared sizes pass the caps before it
// allocates anything for it, so a broken peer cannot make it allocate
// without bound. The kinds, with the header members each carries:
//
//   handshake  engine → app, once, first   {"ok":true} or {"error":"Could not load the PDF engine:
//   …"} request    app → engine                {"id":7,"op":"page_image","args":{…}} progress
//   engine → app, any number    {"id":7,"file":"a.pdf","page":3,"event":{…}}
//              "file" and "page" (1-based) say where the engine works from now on;
//              "event", when present, is the op's own progress payload for the caller.
//   answer     engine → app, ends a request {"id":7,"ok":<value>} or {"id":7,"error":"…"},
//              the error's kind and place, when known, in "failure": {kind, message, doc?, path?,
//              page?}
//   cancel     app → engine                {"id":7}: drop request 7 if it is still running
//   ask        engine → app, while working {"id":7,"ask":{"do":…}}: a file the engine needs
//              made or named (request_files.h); the app answers each with
//   reply      app → engine                {"id":7,"reply":{…}}
//
// An engine serves one request at a time; only cancel and reply frames may
// arrive while it works. Each op's body, in and out, is described in
// engine_ops.h.
//
// Files travel as descriptors. An engine is sandboxed (sandbox.h) and can
// open none of the user's files, so a request carries the descriptors of
// every file its op reads or fills, passed with SCM_RIGHTS on the frame's
// first bytes, and lists them in its header in the same order:
//
//   "files": [{"path":P,"use":"read"}, {"path":Q,"use":"write"},
//             {"path":R,"use":"read","error":"Could not open this PDF (…)."}, …]
//
// "read" is a file the app opened read-only with the checks of
// pdf::open_source_file (a regular file, not a FIFO, under 4 GiB); "write"
// one it created empty; an entry with "error" carries no descriptor and
// gives the op the message that opening it gave the app. The paths are the
// ones the op's arguments name, as path_to_json writes them, and an op that
// opens a path the list lacks is refused. Which op carries which files, and
// which folders its asks may write to, is request_files.h's table. A
// descriptor travels on the last of at most kMaxDescriptorsPerMessage bytes
// of the frame, so a frame can carry more than one message's worth.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/json.h"
#include "util/result.h"
#include "util/work_context.h"

namespace qm::engine {

// The descriptor an engine finds its end of the socket on.
inline constexpr int kEngineSocketFd = 3;

inline constexpr std::uint32_t kFrameMagic = 0x31464D51;  // "QMF1" read little-endian
inline constexpr std::size_t kFramePrefixBytes = 16;
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 30;

using RequestId = std::uint64_t;

enum class FrameKind { Handshake, Request, Progress, Answer, Cancel, Ask, Reply };

std::string_view kind_name(FrameKind kind);

// The kind a header names; an error for anything else.
Result<FrameKind> frame_kind(const Json& header);

// The request a header belongs to.
Result<RequestId> frame_id(const Json& header);

// Where an engine is working.
using WorkPlace = qm::WorkPlace;

Json handshake_header(const Result<void>& engine_bound);
Json request_header(RequestId id, std::string_view op, const Json& args);
Json progress_header(RequestId id, const WorkPlace& place, const std::optional<Json>& event);
Json answer_header(RequestId id, const Outcome<Json>& outcome);
Json cancel_header(RequestId id);
Json ask_header(RequestId id, const Json& ask);
Json reply_header(RequestId id, const Json& reply);

// A handshake's verdict: nothing, or the engine's reason it cannot work.
Result<void> read_handshake(const Json& header);

// The place a progress header reports, when it names one.
std::optional<WorkPlace> read_work_place(const Json& header);

// An answer's value, or its error with its kind and place.
Outcome<Json> read_answer(const Json& header);

}  // namespace qm::engine
