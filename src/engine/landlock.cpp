#include "engine/landlock.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "util/os_error.h"
#include "util/unicode.h"
#include "util/unique_fd.h"

namespace qm::engine {
namespace {

// Landlock's interface, written out here rather than taken from the
// system's headers, which know only the ABI of the kernel they shipped with:
// every later ABI adds rights that a newer kernel will also enforce.
struct RulesetAttr {
  std::uint64_t handled_access_fs = 0;
  std::uint64_t handled_access_net = 0;  // ABI 4
  std::uint64_t scoped = 0;              // ABI 6
};

struct [[gnu::packed]] PathBeneathAttr {
  std::uint64_t allowed_access;
  std::int32_t parent_fd;
};

constexpr std::uint32_t kCreateRulesetVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

constexpr std::uint64_t kExecute = 1ULL << 0;
constexpr std::uint64_t kWriteFile = 1ULL << 1;
constexpr std::uint64_t kReadFile = 1ULL << 2;
constexpr std::uint64_t kReadDir = 1ULL << 3;
constexpr std::uint64_t kRemoveDir = 1ULL << 4;
constexpr std::uint64_t kRemoveFile = 1ULL << 5;
constexpr std::uint64_t kMakeChar = 1ULL << 6;
constexpr std::uint64_t kMakeDir = 1ULL << 7;
constexpr std::uint64_t kMakeReg = 1ULL << 8;
constexpr std::uint64_t kMakeSock = 1ULL << 9;
constexpr std::uint64_t kMakeFifo = 1ULL << 10;
constexpr std::uint64_t kMakeBlock = 1ULL << 11;
constexpr std::uint64_t kMakeSym = 1ULL << 12;
constexpr std::uint64_t kRefer = 1ULL << 13;     // ABI 2
constexpr std::uint64_t kTruncate = 1ULL << 14;  // ABI 3
constexpr std::uint64_t kIoctlDev = 1ULL << 15;  // ABI 5

constexpr std::uint64_t kNetBindTcp = 1ULL << 0;     // ABI 4
constexpr std::uint64_t kNetConnectTcp = 1ULL << 1;  // ABI 4

constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;  // ABI 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;              // ABI 6

// Every file-system right the ABI can refuse: a right the ruleset does not
// handle would stay allowed everywhere.
std::uint64_t handled_fs(int abi) {
  std::uint64_t rights = kExecute | kWriteFile | kReadFile | kReadDir | kRemoveDir | kRemoveFile |
                         kMakeChar | kMakeDir | kMakeReg | kMakeSock | kMakeFifo | kMakeBlock |
                         kMakeSym;
  if (abi >= 2) rights |= kRefer;
  if (abi >= 3) rights |= kTruncate;
  if (abi >= 5) rights |= kIoctlDev;
  return rights;
}

constexpr std::uint64_t kReadOnly = kReadFile | kReadDir;

// What the cache and scratch folders need: files made, written, renamed
// into place and removed. No devices, sockets, pipes or links.
std::uint64_t read_write(int abi) {
  std::uint64_t rights = kReadOnly | kWriteFile | kRemoveDir | kRemoveFile | kMakeDir | kMakeReg;
  if (abi >= 2) rights |= kRefer;
  if (abi >= 3) rights |= kTruncate;
  return rights;
}

long create_ruleset(const RulesetAttr* attr, std::size_t size, std::uint32_t flags) {
  return ::syscall(SYS_landlock_create_ruleset, attr, size, flags);
}

// A rule for one folder; a folder that is not there needs none.
Result<void> allow(int ruleset, const std::filesystem::path& folder, std::uint64_t rights) {
  UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return fail("cannot open " + valid_utf8(folder.string()) + ": " + os_error_text(errno));
  }
  PathBeneathAttr rule{rights, fd.get()};
  if (::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0) != 0) {
    return fail("cannot allow " + valid_utf8(folder.string()) + ": " + os_error_text(errno));
  }
  return {};
}

}  // namespace

int landlock_abi() {
  long abi = create_ruleset(nullptr, 0, kCreateRulesetVersion);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

Result<int> enter_landlock(std::span<const std::filesystem::path> read_only,
                           std::span<const std::filesystem::path> read_write_folders) {
  int abi = landlock_abi();
  if (abi == 0) return fail("the kernel offers no Landlock");

  RulesetAttr attr;
  attr.handled_access_fs = handled_fs(abi);
  std::size_t size = sizeof attr.handled_access_fs;
  if (abi >= 4) {
    attr.handled_access_net = kNetBindTcp | kNetConnectTcp;
    size += sizeof attr.handled_access_net;
  }
  if (abi >= 6) {
    attr.scoped = kScopeAbstractUnixSocket | kScopeSignal;
    size += sizeof attr.scoped;
  }
  UniqueFd ruleset(static_cast<int>(create_ruleset(&attr, size, 0)));
  if (!ruleset) return fail("cannot make a Landlock ruleset: " + os_error_text(errno));

  for (const auto& folder : read_only) {
    if (auto allowed = allow(ruleset.get(), folder, kReadOnly); !allowed)
      return fail(allowed.error());
  }
  for (const auto& folder : read_write_folders) {
    if (auto allowed = allow(ruleset.get(), folder, read_write(abi)); !allowed) {
      return fail(allowed.error());
    }
  }
  if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) {
    return fail("cannot enter the Landlock ruleset: " + os_error_text(errno));
  }
  return abi;
}

}  // namespace qm::engine
