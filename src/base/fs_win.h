#pragma once
// Files, folders, the environment and the program's own path, with errors that carry the
// operation, the path and the system's reason.
#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/path.h"

namespace bh {

// An environment variable, empty when unset.
std::string envVar(std::string_view name);
// a + "\" + b, without doubling a separator.
std::string joinPath(std::string a, std::string_view b);
// The full path of the running executable.
std::expected<std::string, Error> selfPath();

bool fileExists(const std::string& path);
std::expected<void, Error> createFolder(const std::string& path);  // with all missing parents
std::expected<void, Error> writeFile(const std::string& path, std::string_view bytes);
std::expected<std::string, Error> readFile(const std::string& path);

}  // namespace bh
