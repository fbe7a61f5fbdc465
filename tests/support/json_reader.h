/*
 * Parses a JSON text by recursive descent into a tree of values, for tests that look into a reply
 * by key or index. Read sets up one reader over the text, and Value picks the parser for the next
 * value by its first character; Array and Object call Value again for what they hold. The parsers
 * share one position, which each leaves just past what it took. A false result is passed straight
 * up, and Read then gives nothing, so no half-filled tree gets out.
 */
#pragma once
// A strict JSON reader for the tests: the whole text must be one value, with nothing
// after it; strings are given back as UTF-8 with their escapes undone.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gw::testing {

// The kind tells which of the other fields holds the value; the rest keep their defaults.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // An absent key gives a shared Null value instead of failing, so lookups can be chained, but
    // an absent key and an explicit null look alike.
    const JsonValue& operator[](const std::string& key) const {
        static const JsonValue missing;
        auto found = members.find(key);
        return found == members.end() ? missing : found->second;
    }
};

class JsonReader {
public:
    // The value, or nothing when the text is not exactly one JSON value.
    static std::optional<JsonValue> Read(const std::string& text) {
        JsonReader reader(text);
        JsonValue value;
        if (!reader.Value(value)) return std::nullopt;
        reader.Blanks();
        // Text left after the value, as in "1 2", makes the whole read fail.
        if (reader.at_ != text.size()) return std::nullopt;
        return value;
    }

private:
    explicit JsonReader(const std::string& text) : text_(text) {}

    void Blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }
    bool Take(char c) {
        Blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Word(const char* word) {
        const std::string w(word);
        if (text_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }

    bool Value(JsonValue& value) {
        Blanks();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') return Object(value);
        if (c == '[') return Array(value);
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            return String(value.text);
        }
        // Nothing to set: a fresh value is already Null.
        if (Word("null")) return true;
        if (Word("true") || Word("false")) {
            value.kind = JsonValue::Kind::Boolean;
            // Both words end in e, so the letter before it decides: u for true, s for false.
            value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return true;
        }
        return Number(value);
    }

    // Takes whole numbers only: of "1.5" it takes the 1, and the caller then fails on the point.
    bool Number(JsonValue& value) {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        const size_t digits = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        // Refuses a lone minus and a leading zero: "0" and "-0" pass, "01" does not.
        if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) return false;
        value.kind = JsonValue::Kind::Number;
        value.number = std::stod(text_.substr(start, at_ - start));
        return true;
    }

    // Three bytes are enough because four hex digits reach 0xFFFF at most. For example 0xE9
    // becomes C3 A9, and 0x20AC becomes E2 82 AC.
    static void PutUtf8(uint32_t code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool String(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;  // a raw control byte is not allowed in a string
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char escape = text_[at_++];
            // The two strings are matched by position, so a change to one needs the same change in
            // the other.
            static const std::string kSimple = "\"\\/bfnrt";
            static const std::string kMeaning = "\"\\/\b\f\n\r\t";
            if (const size_t i = kSimple.find(escape); i != std::string::npos) {
                out += kMeaning[i];
            } else if (escape == 'u' && at_ + 4 <= text_.size() &&
                       text_.substr(at_, 4).find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                PutUtf8(static_cast<uint32_t>(std::stoul(text_.substr(at_, 4), nullptr, 16)), out);
                at_ += 4;
            } else {
                return false;
            }
        }
        return false;
    }

    bool Array(JsonValue& value) {
        ++at_;
        value.kind = JsonValue::Kind::Array;
        // Only here may the bracket close without a value; after a comma one must follow, so
        // "[1,]" fails.
        if (Take(']')) return true;
        do {
            JsonValue item;
            if (!Value(item)) return false;
            value.items.push_back(std::move(item));
        } while (Take(','));
        return Take(']');
    }

    bool Object(JsonValue& value) {
        ++at_;
        value.kind = JsonValue::Kind::Object;
        if (Take('}')) return true;
        do {
            Blanks();
            std::string key;
            // String skips its first character unseen, so the quote has to be checked before the
            // call.
            if (at_ >= text_.size() || text_[at_] != '"' || !String(key) || !Take(':')) return false;
            JsonValue member;
            if (!Value(member)) return false;
            // A key given twice keeps its last value.
            value.members[key] = std::move(member);
        } while (Take(','));
        return Take('}');
    }

    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace gw::testing
