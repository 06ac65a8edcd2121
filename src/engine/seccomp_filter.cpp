#include "engine/seccomp_filter.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "util/os_error.h"

namespace qm::engine {
namespace {

// What an engine's work calls: memory, threads of its own, time, reading
// and writing the descriptors it holds, the files Landlock lets it reach
// (fonts, models, the reading cache, its scratch folder) and messages on
// the socket it was started with.
//
// Every call left out fails with EPERM rather than killing the engine:
// returning is safe for all of them, since a refused call never leaves the
// engine half-done (no call here changes state when refused), and a library
// that meets EPERM reports a failure the app shows, where a killed engine
// would only say that it stopped.
constexpr const char* kAllowed[] = {
    // memory
    "brk",
    "mmap",
    "munmap",
    "mremap",
    "mprotect",
    "madvise",
    "membarrier",
    // threads and their synchronisation
    "futex",
    "set_robust_list",
    "get_robust_list",
    "rseq",
    "set_tid_address",
    "sched_yield",
    "sched_getaffinity",
    "exit",
    "exit_group",
    "restart_syscall",
    // signals of its own
    "rt_sigaction",
    "rt_sigprocmask",
    "rt_sigreturn",
    "sigaltstack",
    // time
    "clock_gettime",
    "clock_getres",
    "clock_nanosleep",
    "nanosleep",
    "gettimeofday",
    "time",
    // facts about itself
    "getpid",
    "gettid",
    "getppid",
    "getuid",
    "geteuid",
    "getgid",
    "getegid",
    "getrusage",
    "getrlimit",
    "uname",
    "sysinfo",
    "getcwd",
    "getrandom",
    // descriptors it holds
    "read",
    "write",
    "pread64",
    "pwrite64",
    "readv",
    "writev",
    "preadv",
    "pwritev",
    "lseek",
    "close",
    "close_range",
    "dup",
    "dup2",
    "dup3",
    "fstat",
    "fstatfs",
    "fsync",
    "fdatasync",
    "ftruncate",
    "fallocate",
    "fadvise64",
    "getdents64",
    "poll",
    "ppoll",
    "select",
    "pselect6",
    "pipe2",
    // paths, as far as Landlock lets them reach
    "openat",
    "open",
    "newfstatat",
    "stat",
    "lstat",
    "statx",
    "statfs",
    "access",
    "faccessat",
    "faccessat2",
    "readlink",
    "readlinkat",
    "mkdir",
    "mkdirat",
    "unlink",
    "unlinkat",
    "rmdir",
    "rename",
    "renameat",
    "renameat2",
    "utimensat",
    // the socket to the app, which it already has
    "recvmsg",
    "sendmsg",
    "recvfrom",
    "sendto",
    "shutdown",
};

struct FilterDeleter {
  void operator()(void* filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterDeleter>;

Result<void> checked(int result, const char* what) {
  if (result == 0) return {};
  return fail(std::string("cannot ") + what + ": " + os_error_text(-result));
}

Result<void> allow(const Filter& filter, const char* name) {
  int number = seccomp_syscall_resolve_name(name);
  if (number == __NR_SCMP_ERROR) return {};  // not a call of this architecture
  return checked(seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, number, 0), name);
}

// Calls allowed with some arguments only.
Result<void> allow_narrowly(const Filter& filter) {
  void* f = filter.get();
  // Threads, never processes: a new process would not be bound by the
  // engine's death with the app, and nothing of the engine forks.
  if (auto added =
          checked(seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                   SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)),
                  "allow clone");
      !added) {
    return added;
  }
  // clone3's flags sit in memory the filter cannot read. ENOSYS makes the
  // C library fall back to clone, which the rule above judges.
  if (auto added = checked(seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0),
                           "refuse clone3");
      !added) {
    return added;
  }
  // abort() signals its own thread; no other process may be signalled.
  if (auto added =
          checked(seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                                   SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()))),
                  "allow tgkill");
      !added) {
    return added;
  }
  // Limits may be read, not raised: prlimit64 with no new limit.
  if (auto added = checked(seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2,
                                            SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0)),
                           "allow prlimit64");
      !added) {
    return added;
  }
  // Descriptor flags, never ownership (F_SETOWN) or leases.
  for (int command : {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD, F_DUPFD_CLOEXEC}) {
    if (auto added =
            checked(seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1,
                                     SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(command))),
                    "allow fcntl");
        !added) {
      return added;
    }
  }
  // Thread names, which runtimes set; no other process control.
  for (int option : {PR_SET_NAME, PR_GET_NAME}) {
    if (auto added =
            checked(seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1,
                                     SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(option))),
                    "allow prctl");
        !added) {
      return added;
    }
  }
  return {};
}

}  // namespace

Result<void> enter_seccomp() {
  Filter filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
  if (!filter) return fail("cannot make a system-call filter");
  // Every thread of the process, should a library have started one.
  if (auto synced =
          checked(seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1), "filter every thread");
      !synced) {
    return synced;
  }
  for (const char* name : kAllowed) {
    if (auto added = allow(filter, name); !added) return added;
  }
  if (auto added = allow_narrowly(filter); !added) return added;
  return checked(seccomp_load(filter.get()), "load the system-call filter");
}

}  // namespace qm::engine
