#include "app/call_front_end.h"

#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>

#include "app/startup.h"
#include "commands/command_table.h"

namespace qm::app {
namespace {

struct CallRequest {
  std::string command;
  std::string json_args = "{}";
  std::optional<std::string> out_file;
};

Result<CallRequest> parse_request(const std::vector<std::string>& arguments) {
  CallRequest request;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--out") {
      if (i + 1 == arguments.size()) return fail("--out needs a file name");
      request.out_file = arguments[++i];
    } else {
      positional.push_back(arguments[i]);
    }
  }
  if (positional.empty() || positional.size() > 2) {
    return fail("usage: quillmarch call <command> [json-args] [--out FILE]");
  }
  request.command = positional[0];
  if (positional.size() == 2) request.json_args = positional[1];
  return request;
}

Result<void> write_bytes(const commands::Bytes& bytes, const std::optional<std::string>& file) {
  if (!file) {
    std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    return std::cout ? Result<void>{} : fail("cannot write to standard output");
  }
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return fail("Cannot write " + *file);
  return {};
}

}  // namespace

int run_call(const std::vector<std::string>& arguments) {
  auto request = parse_request(arguments);
  if (!request) {
    std::cerr << request.error() << "\n";
    return 2;
  }
  auto args = parse_json(request->json_args);
  if (!args) {
    std::cerr << "The arguments are not valid JSON: " << args.error() << "\n";
    return 2;
  }
  // Headless calls load and save the state like the window, but announce nothing.
  auto backend = start_backend(Announce::Quietly);
  if (!backend) {
    std::cerr << "error while running Quillmarch: " << backend.error() << "\n";
    return 1;
  }

  commands::CommandContext context;
  context.store = backend->store.get();
  context.telemetry = backend->telemetry.get();
  context.emit = [](std::string_view, const Json& payload) {
    std::string line = to_compact(payload) + "\n";
    std::fputs(line.c_str(), stderr);
  };

  std::promise<commands::Answer> answered;
  auto answer_ready = answered.get_future();
  {
    commands::Dispatcher dispatcher(commands::command_table(), commands::kWorkerThreads);
    dispatcher.dispatch(request->command, *args, context, [&answered](commands::Answer answer) {
      answered.set_value(std::move(answer));
    });
    answer_ready.wait();
  }

  commands::Answer answer = answer_ready.get();
  if (!answer) {
    std::cerr << answer.error() << "\n";
    return 1;
  }
  if (const auto* bytes = std::get_if<commands::Bytes>(&*answer)) {
    if (auto written = write_bytes(*bytes, request->out_file); !written) {
      std::cerr << written.error() << "\n";
      return 1;
    }
    return 0;
  }
  if (const auto* text = std::get_if<commands::JsonText>(&*answer)) {
    std::cout << text->text << "\n";
    return 0;
  }
  std::cout << to_compact(std::get<Json>(*answer)) << "\n";
  return 0;
}

}  // namespace qm::app
