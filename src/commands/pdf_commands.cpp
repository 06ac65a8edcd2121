/*
 * Turns each PDF call into an engine request, and the engine's answer back into what the page
 * expects. pdf_command builds a command whose work calls a sender: `send` hands the op to
 * run_pdf_op, while `send_scan` spreads a scan over the engines. On the way back `shaped` picks
 * the JSON value, JSON text or raw bytes. Arguments are not decoded here, so a complaint about
 * them comes from the op, on the worker, and not from the dispatcher's argument check.
 */
#include "commands/pdf_commands.h"

#include <string_view>

#include "commands/pdf_engines.h"
#include "commands/pdf_work.h"
#include "engine/scan_on_engines.h"

namespace qm::commands {
namespace {

// The event a command's progress reaches the page as.
constexpr std::string_view kReadingProgress = "ocr-progress";

// What a command makes of its op's answer.
enum class Shape { Value, Image, JsonBody };

Answer shaped(Outcome<engine::EngineAnswer> answer, Shape shape) {
  // The op's own error passes through whole, so its kind is kept as well as its message.
  if (!answer) return failure(std::move(answer.error()));
  switch (shape) {
    case Shape::Image:
      return Bytes(std::move(answer->body));
    case Shape::JsonBody:
      return JsonText{std::string(answer->body.begin(), answer->body.end())};
    case Shape::Value:
      break;
  }
  return std::move(answer->value);
}

engine::ProgressCallback progress_to_page(const CommandContext& context, std::string_view event) {
  // A command without a progress event, or a front end without an emitter, gets an empty callback.
  if (event.empty() || !context.emit) return {};
  return [emit = context.emit, event = std::string(event)](const Json& payload) {
    emit(event, payload);
  };
}

using Sender = Outcome<engine::EngineAnswer> (*)(const CommandContext&, const Json& args,
                                                 engine::ProgressCallback);

// The op name is a template argument, so each instance is a plain function that fits Sender. A
// string literal is not allowed there, hence the named arrays below.
template <const char* kOp>
Outcome<engine::EngineAnswer> send(const CommandContext& context, const Json& args,
                                   engine::ProgressCallback progress) {
  return run_pdf_op(context, kOp, args, std::move(progress));
}

constexpr char kDocInfo[] = "doc_info";
constexpr char kPageImage[] = "page_image";
constexpr char kPageWords[] = "page_words";
constexpr char kSamplePdf[] = "sample_pdf";
constexpr char kStampCover[] = "stamp_cover";

// A scan of a long document is the one read that splits well across
// engines: it goes out from here alone.
Outcome<engine::EngineAnswer> send_scan(const CommandContext& context, const Json& args,
                                        engine::ProgressCallback progress) {
  if (context.engines == nullptr) return run_in_process("scan", args, progress);
  auto pool = context.engines->pool();
  if (!pool) return fail(pool.error());
  return engine::scan_on_engines(**pool, args, std::move(progress));
}

Command pdf_command(std::string name, Sender sender, Shape shape,
                    std::string_view progress_event = {}) {
  return {std::move(name), Mode::Worker,
          [sender, shape, progress_event](const Args& args,
                                          const CommandContext& context) -> Result<Work> {
            // The work runs after this call has returned, so it owns copies of the arguments and
            // the context.
            return [sender, shape, progress_event, args = args.object(), context]() -> Answer {
              return shaped(sender(context, args, progress_to_page(context, progress_event)),
                            shape);
            };
          }};
}

}  // namespace

std::vector<Command> pdf_commands() {
  return {
      pdf_command(kDocInfo, send<kDocInfo>, Shape::Value),
      pdf_command(kPageImage, send<kPageImage>, Shape::Image),
      pdf_command(kPageWords, send<kPageWords>, Shape::Value, kReadingProgress),
      pdf_command("scan", send_scan, Shape::JsonBody, kReadingProgress),
      pdf_command(kSamplePdf, send<kSamplePdf>, Shape::Value),
      pdf_command(kStampCover, send<kStampCover>, Shape::Value),
  };
}

}  // namespace qm::commands
