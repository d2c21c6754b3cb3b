#pragma once
// The folder where the programs keep their small run-time files (nimbra-fix's lock and undo,
// nimbra-auto's control socket): one that only this user can enter, so that no other user can
// plant or read a file there.

#include <string>

namespace nimbra::runtime {

// $XDG_RUNTIME_DIR when it names a folder of this user that no one else may enter; otherwise
// nimbra-fix-UID in the shared folder, made with mode 0700 when missing and checked the same way.
// The shared folder is `shared`, else $TMPDIR when it is an absolute path, else /tmp: a session
// (or a test) with a temporary folder of its own keeps its files apart from every other's. Throws
// std::system_error when neither will do (another user made that folder first).
std::string private_runtime_dir(const std::string& shared = {});

// `path` made with mode 0700 when missing; throws std::system_error unless it is then a private
// folder (is_private_dir). `what_else` ends the message, saying what was not done.
std::string make_private_dir(const std::string& path, const std::string& what_else);

// Whether `path` is a folder (not a link) of this user that no one else may enter.
bool is_private_dir(const std::string& path);

} // namespace nimbra::runtime
