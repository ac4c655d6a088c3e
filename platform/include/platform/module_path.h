// Where the code of a loaded module (program or shared library) lives.
#pragma once

#include "platform/export.h"

#include <string>

namespace platform {

// Folder of the module that contains `address` (a function or object of that
// module), without a trailing '/'; empty when it cannot be found.
QV_PLATFORM_API std::string module_folder(const void* address);

} // namespace platform
