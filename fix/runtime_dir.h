#pragma once
// The folder where nimbra-fix keeps its small run-time files (the lock, the undo): one that only
// this user can enter, so that no other user can plant or read a file there.

#include <string>

namespace nimbra::fix {

// $XDG_RUNTIME_DIR when it names a folder of this user that no one else may enter; otherwise
// nimbra-fix-UID in the shared folder (/tmp), made with mode 0700 when missing and checked the
// same way. Throws std::system_error when neither will do (another user made that folder first).
std::string private_runtime_dir(const std::string& shared = "/tmp");

// Whether `path` is a folder (not a link) of this user that no one else may enter.
bool is_private_dir(const std::string& path);

} // namespace nimbra::fix
