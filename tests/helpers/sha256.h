// SHA-256 of test data, to compare decoded output with the digests that
// fixture manifests give.
#pragma once

#include <string>
#include <string_view>

namespace test {

// Lower-case hexadecimal digest of `data`.
std::string sha256_hex(std::string_view data);

} // namespace test
