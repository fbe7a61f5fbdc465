/*
 * Parses a page into a tree of elements by recursive descent, so that tests can search its
 * structure instead of its raw text. Read checks the doctype and then asks for exactly one root
 * element; Element reads a tag with its attributes and calls itself for the children. Text undoes
 * entities for both element text and attribute values. The methods share one position in the text,
 * and a failure at any depth leaves Read with nothing to return.
 */
#pragma once
// A strict reader of a page's markup for the tests: one <!DOCTYPE html>, then elements that
// must be well-formed (every tag closed in order or self-closed, attributes quoted, only
// the five named entities and numeric ones). Anything else is no page at all.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gw::testing {

// Text on both sides of a child is joined: "a<b>x</b>c" gives this element "ac" and the child "x".
struct MarkupElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<MarkupElement> children;
    std::string text;  // the element's own text, entities undone

    // Every element of that name at any depth, in document order.
    void FindAll(const std::string& wanted, std::vector<const MarkupElement*>& found) const {
        // The element itself is not tested, only what lies below it. The pointers lead into this
        // tree, so it must outlive them unchanged.
        for (const MarkupElement& child : children) {
            if (child.name == wanted) found.push_back(&child);
            child.FindAll(wanted, found);
        }
    }
};

class MarkupReader {
public:
    static std::optional<MarkupElement> Read(const std::string& text) {
        MarkupReader reader(text);
        const std::string doctype = "<!DOCTYPE html>";
        if (text.compare(0, doctype.size(), doctype) != 0) return std::nullopt;
        reader.at_ = doctype.size();
        reader.Blanks();
        MarkupElement root;
        if (!reader.Element(root)) return std::nullopt;
        reader.Blanks();
        // A second root element or stray text after the first ends up here and is refused.
        if (reader.at_ != text.size()) return std::nullopt;
        return root;
    }

private:
    explicit MarkupReader(const std::string& text) : text_(text) {}

    static bool NameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    }
    void Blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t')) ++at_;
    }
    std::string Name() {
        const size_t start = at_;
        while (at_ < text_.size() && NameChar(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    // Text up to the next '<' (or, in an attribute, the closing quote), entities undone.
    bool Text(char end, std::string& out) {
        while (at_ < text_.size() && text_[at_] != end && text_[at_] != '<') {
            const char c = text_[at_++];
            const auto byte = static_cast<unsigned char>(c);
            // Carriage returns are refused too; only line feeds and tabs pass.
            if (byte < 0x20 && c != '\n' && c != '\t') return false;
            if (c != '&') {
                out += c;
                continue;
            }
            // A bare ampersand takes everything up to the next semicolon as its entity's name,
            // matches nothing and fails the page.
            const size_t semicolon = text_.find(';', at_);
            if (semicolon == std::string::npos) return false;
            const std::string entity = text_.substr(at_, semicolon - at_);
            at_ = semicolon + 1;
            static const std::pair<const char*, char> kNamed[] = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            bool known = false;
            for (const auto& [name, meaning] : kNamed) {
                if (entity == name) {
                    out += meaning;
                    known = true;
                }
            }
            if (!known && entity.size() > 1 && entity[0] == '#' &&
                entity.find_first_not_of("0123456789", 1) == std::string::npos) {
                const long code = std::stol(entity.substr(1));
                // Numeric entities are decimal and limited to printable ASCII, so the result fits
                // one char: "&#65;" gives A.
                if (code < 0x20 || code > 0x7E) return false;
                out += static_cast<char>(code);
                known = true;
            }
            if (!known) return false;
        }
        return true;
    }

    bool Element(MarkupElement& element) {
        if (at_ >= text_.size() || text_[at_] != '<') return false;
        ++at_;
        element.name = Name();
        // A comment or a second doctype fails here, since "!" is no name character.
        if (element.name.empty()) return false;
        for (;;) {
            Blanks();
            if (at_ >= text_.size()) return false;
            // Must come before the name is read, because a slash cannot start an attribute.
            if (text_.compare(at_, 2, "/>") == 0) {
                at_ += 2;
                return true;
            }
            if (text_[at_] == '>') break;
            std::string name = Name();
            if (name.empty() || at_ + 1 >= text_.size() || text_[at_] != '=' || text_[at_ + 1] != '"') return false;
            at_ += 2;
            std::string value;
            // Text also stops at "<", so the quote is checked to refuse a value holding a raw "<".
            if (!Text('"', value) || at_ >= text_.size() || text_[at_] != '"') return false;
            ++at_;
            element.attributes.emplace_back(name, value);
        }
        ++at_;  // '>'
        // Each round takes the text up to the next tag, which either closes this element or opens
        // a child.
        for (;;) {
            if (!Text('<', element.text)) return false;
            if (at_ >= text_.size()) return false;
            if (text_.compare(at_, 2, "</") == 0) {
                at_ += 2;
                // The closing name must match exactly, case included, with ">" right behind it.
                if (Name() != element.name || at_ >= text_.size() || text_[at_] != '>') return false;
                ++at_;
                return true;
            }
            MarkupElement child;
            if (!Element(child)) return false;
            element.children.push_back(std::move(child));
        }
    }

    // Only a reference: the page's text must outlive the reader, which lives just as long as the
    // call to Read.
    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace gw::testing
