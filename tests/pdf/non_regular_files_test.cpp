#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <type_traits>

#include <chrono>
#include <functional>
#include <future>

#include "fixtures/pdf_writer.h"
#include "pdf/doc_info.h"
#include "pdf/page_commands.h"
#include "pdf/source_file.h"
#include "produce/produced_file.h"

namespace qm::pdf {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotRegular = "Could not open this PDF (not a regular file).";

// Runs `work` and answers its error, or that it did not answer in time. A
// call stuck opening the FIFO is set free by opening the other end, so a
// fault fails the test instead of hanging it.
std::string error_within_seconds(const std::function<std::string()>& work, const fs::path& fifo) {
  auto answer = std::async(std::launch::async, work);
  if (answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return answer.get();
  int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  answer.wait();
  return "no answer within 5 seconds";
}

template <typename T, typename E>
std::string error_of(const std::expected<T, E>& result) {
  if (result) return "succeeded";
  if constexpr (std::is_same_v<E, Error>)
    return result.error().message;
  else
    return result.error();
}

// Special files named like PDFs: a FIFO would block the opening worker
// forever, /dev/zero would be read until memory runs out, a socket cannot
// be read at all. Every entry point refuses them at once.
TEST(SpecialFiles, EveryWayInRefusesAnythingButARegularFile) {
  auto folder = testing::fresh_folder("special-files");
  fs::path fifo = folder / "x.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::path zero = folder / "zero.pdf";
  fs::create_symlink("/dev/zero", zero);
  fs::path socket_path = folder / "socket.pdf";
  int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct EntryPoint {
    const char* name;
    std::function<std::string(const std::string&)> call;
  };
  const EntryPoint entry_points[] = {
      {"doc_info", [](const std::string& path) { return error_of(doc_info(path)); }},
      {"page_image", [](const std::string& path) { return error_of(page_image(path, 0, 200)); }},
      {"page_words", [](const std::string& path) { return error_of(page_words(path, 0)); }},
      {"production",
       [&](const std::string& path) {
         return error_of(testing::produce_here(testing::job_for({path}, folder / "out"),
                                               [](const produce::ProgressEvent&) {}));
       }},
  };
  for (const fs::path& special : {fifo, zero, socket_path}) {
    for (const EntryPoint& entry : entry_points) {
      std::string error = error_within_seconds([&] { return entry.call(special.string()); }, fifo);
      EXPECT_EQ(error, kNotRegular) << entry.name << " on " << special;
    }
  }
  EXPECT_FALSE(fs::exists(folder / "out"));
  ::close(socket);
}

}  // namespace
}  // namespace qm::pdf
