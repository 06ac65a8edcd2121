#include "app/call_front_end.h"

#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>

#include "backend/backend.h"

namespace qm::app {
namespace {

// Every failure, whether of the request or of the command, exits with this.
constexpr int kFailed = 1;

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

int run_call_unguarded(const std::vector<std::string>& arguments) {
  auto request = parse_request(arguments);
  if (!request) {
    std::cerr << request.error() << "\n";
    return kFailed;
  }
  auto args = parse_arguments(request->json_args);
  if (!args) {
    std::cerr << args.error() << "\n";
    return kFailed;
  }
  // Headless calls load and save the state like the window, but announce
  // nothing. A state file that cannot be saved does not stop the command;
  // a command that changes the state fails with the reason. Engines start
  // only for a command that needs one.
  auto backend = backend::start_backend(backend::Announce::Quietly);
  auto context = backend->context([](std::string_view, const Json& payload) {
    std::string line = to_compact(payload) + "\n";
    std::fputs(line.c_str(), stderr);
  });

  std::promise<commands::Answer> answered;
  auto answer_ready = answered.get_future();
  backend->dispatcher().dispatch(
      request->command, *args, context,
      [&answered](commands::Answer answer) { answered.set_value(std::move(answer)); });
  answer_ready.wait();

  commands::Answer answer = answer_ready.get();
  if (!answer) {
    std::cerr << answer.error().message << "\n";
    return kFailed;
  }
  if (const auto* bytes = std::get_if<commands::Bytes>(&*answer)) {
    if (auto written = write_bytes(*bytes, request->out_file); !written) {
      std::cerr << written.error() << "\n";
      return kFailed;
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

}  // namespace

int run_call(const std::vector<std::string>& arguments) {
  // Nothing may end the process with an uncaught exception: the caller
  // gets a message and the failure exit code instead.
  try {
    return run_call_unguarded(arguments);
  } catch (const std::exception& error) {
    std::cerr << "error while running Quillmarch: " << error.what() << "\n";
  } catch (...) {
    std::cerr << "error while running Quillmarch\n";
  }
  return kFailed;
}

}  // namespace qm::app
