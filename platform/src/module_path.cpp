/*
 * Asks the dynamic linker which file holds an address, then cuts that path to its folder.
 */
#include "platform/module_path.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace platform {

std::string module_folder(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    char resolved[PATH_MAX];
    std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // For "/a.so" the slash at 0 is kept, giving "/".
    return path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace platform
