/*
 * Turns JSON text into a tree of Json values by recursive descent, and gives checked access to
 * that tree. Json::parse runs a short-lived parser whose single cursor, pos_, moves forward
 * through the text as the parsing methods call each other, with nested arrays and objects handled
 * by recursion. Syntax errors found by the parser's own checks end in fail(), which throws with
 * the cursor's offset. The accessors throw when a value is of another kind, so a test stops at a
 * wrong manifest instead of reading a default.
 */
#include "json.h"

#include <cstdlib>

namespace test {

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    Json document() {
        Json value = parse_value();
        skip_space();
        // Trailing whitespace is fine, but "1 2" is refused: the cursor stops at 2, before the
        // end.
        if (pos_ != text_.size()) fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error("JSON: " + std::string(what) + " at " + std::to_string(pos_));
    }
    void skip_space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t'))
            ++pos_;
    }
    // Skips whitespace first and leaves the cursor on the character returned, so a caller may then
    // advance with a plain ++pos_.
    char peek() {
        skip_space();
        if (pos_ >= text_.size()) fail("unexpected end");
        return text_[pos_];
    }
    void expect(char c) {
        if (peek() != c) fail("unexpected character");
        ++pos_;
    }
    // Moves the cursor only on a match, so alternatives can be tried in turn. Near the end substr
    // gives a shorter piece, which simply does not match.
    bool take_word(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    Json parse_value() {
        Json value;
        const char c = peek();
        if (c == '{') {
            value.kind_ = Json::Kind::object;
            ++pos_;
            // The loop below wants at least one member, so the empty object is handled here.
            if (peek() == '}') return ++pos_, value;
            do {
                std::string key = parse_string();
                expect(':');
                // A repeated key overwrites the earlier value.
                value.members_[key] = parse_value();
            } while (peek() == ',' && ++pos_);
            expect('}');
        } else if (c == '[') {
            value.kind_ = Json::Kind::array;
            ++pos_;
            if (peek() == ']') return ++pos_, value;
            do
                value.items_.push_back(parse_value());
            while (peek() == ',' && ++pos_);
            expect(']');
        } else if (c == '"') {
            value.kind_ = Json::Kind::string;
            value.string_ = parse_string();
        } else if (take_word("true")) {
            value.kind_ = Json::Kind::boolean;
            value.boolean_ = true;
        } else if (take_word("false")) {
            // boolean_ is already false in a new Json, just as kind_ is already null for the empty
            // branch below.
            value.kind_ = Json::Kind::boolean;
        } else if (take_word("null")) {
        } else {
            value.kind_ = Json::Kind::number;
            // strtod needs a terminated string, which a string_view does not promise, hence the
            // copy.
            const std::string rest(text_.substr(pos_, 64));
            char* end = nullptr;
            value.number_ = std::strtod(rest.c_str(), &end);
            // Nothing was consumed, so this is no number either; an unknown word ends up here too.
            if (end == rest.c_str()) fail("bad value");
            pos_ += static_cast<std::size_t>(end - rest.c_str());
        }
        return value;
    }

    unsigned hex4() {
        if (pos_ + 4 > text_.size()) fail("short escape");
        const unsigned value = std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16);
        pos_ += 4;
        return value;
    }

    static void append_utf8(std::string& out, unsigned c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    std::string parse_string() {
        expect('"');
        std::string out;
        // Reads text_ directly, not through peek(), which would drop spaces inside the string.
        while (pos_ < text_.size() && text_[pos_] != '"') {
            const char c = text_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) fail("short escape");
            const char e = text_[pos_++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                // A high surrogate followed by another escape makes one code point: D83D and DE00
                // give 0x10000 + 0xF400 + 0x200 = 0x1F600, written as four UTF-8 bytes.
                unsigned code = hex4();
                if (code >= 0xD800 && code < 0xDC00 && take_word("\\u"))
                    code = 0x10000 + ((code - 0xD800) << 10) + (hex4() - 0xDC00);
                append_utf8(out, code);
                break;
            }
            // Covers the escaped quote, backslash and slash, which stand for themselves.
            default:
                out += e;
            }
        }
        // If the loop ran out of text, this reports the unterminated string.
        expect('"');
        return out;
    }

    // Not owned: the text must outlive the parser.
    std::string_view text_;
    std::size_t pos_ = 0;
};

Json Json::parse(std::string_view text) {
    return JsonParser(text).document();
}

const std::string& Json::str() const {
    if (kind_ != Kind::string) throw std::runtime_error("JSON: not a string");
    return string_;
}
double Json::number() const {
    if (kind_ != Kind::number) throw std::runtime_error("JSON: not a number");
    return number_;
}
bool Json::boolean() const {
    if (kind_ != Kind::boolean) throw std::runtime_error("JSON: not a boolean");
    return boolean_;
}
const std::vector<Json>& Json::items() const {
    if (kind_ != Kind::array) throw std::runtime_error("JSON: not an array");
    return items_;
}
const Json& Json::operator[](const std::string& key) const {
    const auto found = members_.find(key);
    // Only objects get members_ filled, so the lookup above is harmless for other kinds.
    if (kind_ != Kind::object || found == members_.end())
        throw std::runtime_error("JSON: no member " + key);
    return found->second;
}

} // namespace test
