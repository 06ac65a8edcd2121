#include "commands/command_table.h"

#include "commands/produce_command.h"
#include "commands/review_commands.h"
#include "commands/state_commands.h"
#include "detect/scan.h"
#include "pdf/doc_info.h"
#include "pdf/page_commands.h"
#include "pdf/sample_document.h"

namespace qm::commands {
namespace {

template <typename T>
Answer as_json(Result<T> result) {
  if (!result) return fail(result.error());
  return Json(to_json(*result));
}

Command doc_info_command() {
  return {"doc_info", Mode::Worker, [](const Args& args, const CommandContext&) -> Result<Work> {
            auto path = args.string("path");
            if (!path) return fail(path.error());
            return [path = *path]() -> Answer { return as_json(pdf::doc_info(path)); };
          }};
}

Command page_image_command() {
  return {"page_image", Mode::Worker, [](const Args& args, const CommandContext&) -> Result<Work> {
            auto path = args.string("path");
            if (!path) return fail(path.error());
            auto page = args.u16("page");
            if (!page) return fail(page.error());
            auto width = args.i32("width");
            if (!width) return fail(width.error());
            return [path = *path, page = *page, width = *width]() -> Answer {
              auto jpeg = pdf::page_image(path, page, width);
              if (!jpeg) return fail(jpeg.error());
              return Bytes(std::move(*jpeg));
            };
          }};
}

Command page_words_command() {
  return {"page_words", Mode::Worker, [](const Args& args, const CommandContext&) -> Result<Work> {
            auto path = args.string("path");
            if (!path) return fail(path.error());
            auto page = args.u16("page");
            if (!page) return fail(page.error());
            return [path = *path, page = *page]() -> Answer {
              auto words = pdf::page_words(path, page);
              if (!words) return fail(words.error());
              Json out = Json::array();
              for (const auto& word : *words) out.push_back(to_json(word));
              return out;
            };
          }};
}

Command scan_command() {
  return {"scan", Mode::Worker, [](const Args& args, const CommandContext&) -> Result<Work> {
            auto path = args.string("path");
            if (!path) return fail(path.error());
            auto kinds = args.string_list("kinds");
            if (!kinds) return fail(kinds.error());
            auto terms = args.string_list("terms");
            if (!terms) return fail(terms.error());
            return [path = *path, kinds = *kinds, terms = *terms]() -> Answer {
              auto hits = detect::scan(path, kinds, terms);
              if (!hits) return fail(hits.error());
              return JsonText{detect::hits_json_text(*hits)};
            };
          }};
}

Command sample_pdf_command() {
  return {"sample_pdf", Mode::Worker, [](const Args&, const CommandContext&) -> Result<Work> {
            return []() -> Answer {
              auto path = pdf::write_sample_document();
              if (!path) return fail(path.error());
              return Json(*path);
            };
          }};
}

}  // namespace

std::vector<Command> command_table() {
  std::vector<Command> table{doc_info_command(), page_image_command(), page_words_command(),
                             scan_command(),     sample_pdf_command(), produce_command()};
  for (Command& command : state_commands()) table.push_back(std::move(command));
  for (Command& command : review_commands()) table.push_back(std::move(command));
  return table;
}

}  // namespace qm::commands
