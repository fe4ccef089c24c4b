// Some hosts refuse to run as root (sway does), and the tests often run as
// root in containers. Such a host then runs as a system user made for the
// tests: made the first time it is needed, kept after, as making it again
// for every test would be slow and leave the user database churning.
#ifndef KESTRANE_TESTS_E2E_UNPRIVILEGED_USER_H
#define KESTRANE_TESTS_E2E_UNPRIVILEGED_USER_H

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct UnprivilegedUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The system user `name` (no home, no login shell), made with useradd when
// there is none yet; its logs go to `logPrefix`. Nothing, with `error` set,
// when it cannot be made.
std::optional<UnprivilegedUser> EnsureUnprivilegedUser(const std::string& name, const std::string& logPrefix,
                                                       std::string* error);

// `argv` run as `user`, with none of root's groups, ended when its parent ends.
std::vector<std::string> RunAs(const UnprivilegedUser& user, const std::vector<std::string>& argv);

}  // namespace e2e

#endif
