// A small JSON reader for test manifests: objects, arrays, strings,
// numbers, true, false and null.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test {

class Json {
public:
    enum class Kind { null, boolean, number, string, array, object };

    // Throws std::runtime_error on malformed text.
    static Json parse(std::string_view text);

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::null; }
    const std::string& str() const;
    double number() const;
    long long integer() const { return static_cast<long long>(number()); }
    bool boolean() const;
    const std::vector<Json>& items() const;
    // Member of an object; throws when it is missing.
    const Json& operator[](const std::string& key) const;

private:
    friend class JsonParser;
    Kind kind_ = Kind::null;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    std::map<std::string, Json> members_;
};

} // namespace test
