#include "support/e2e/unprivileged_user.h"

#include <pwd.h>

#include "support/e2e/child_process.h"

namespace e2e {

std::optional<UnprivilegedUser> EnsureUnprivilegedUser(const std::string& name, const std::string& logPrefix,
                                                       std::string* error) {
    if (!getpwnam(name.c_str())) {
        Process add;
        if (!add.Start({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name},
                       {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, logPrefix, error)) {
            return std::nullopt;
        }
        add.WaitForExit(milliseconds(10000));
    }
    const passwd* user = getpwnam(name.c_str());
    if (!user) {
        *error = "cannot make the user " + name;
        return std::nullopt;
    }
    return UnprivilegedUser{user->pw_uid, user->pw_gid};
}

std::vector<std::string> RunAs(const UnprivilegedUser& user, const std::vector<std::string>& argv) {
    // A change of user clears the parent death signal that Process sets:
    // set again, nothing run as the user outlives a test that died.
    std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(user.uid),
                                        "--regid=" + std::to_string(user.gid), "--clear-groups", "--pdeathsig", "KILL"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

}  // namespace e2e
