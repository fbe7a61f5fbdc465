#include "widgets/field_input.h"

#include <algorithm>
#include <cstdlib>

#include "codec/text.h"
#include "door/door.h"
#include "door/input.h"
#include "door/output.h"

namespace gw {
namespace {

constexpr int kWidestField = 80;

constexpr char kBackspace = '\b';
constexpr char kDelete = '\x7F';
constexpr char kEnter = '\r';
constexpr char kEscape = '\x1B';

enum class FieldKey { Ignore, Finish, EraseAll, EraseOne, Type };

// Control bytes other than the field's own would reach both screens and
// their interpreters as commands (form feed, AVATAR codes), so they are dropped.
FieldKey Classify(char c) {
    switch (c) {
        case kEnter: return FieldKey::Finish;
        case kEscape: return FieldKey::EraseAll;
        // Many terminals send DEL for their Backspace key; echoed, it would show
        // locally as a glyph that the caller's terminal does not print.
        case kBackspace: case kDelete: return FieldKey::EraseOne;
        default: break;
    }
    // A cursor key, local or the caller's, starts with NUL, which falls here too.
    if (static_cast<unsigned char>(c) < 32) return FieldKey::Ignore;
    return FieldKey::Type;
}

void ShowBlankField(Door& door, int length) {
    std::string field(length, ' ');
    if (length > 0) field += "\x1B[" + NumberText(length) + "D";
    // An ASCII caller's cursor stays after the prompt, where the typing echoes.
    PrintForConsole(door, field);
}

std::string TakeKeys(Door& door, int length, bool upperCase) {
    std::string typed;
    for (;;) {
        // Decoded, so that a caller's cursor key is one key the field ignores, never ESC and letters.
        char c = GetKeyDecoded(door)[0];
        if (upperCase) c = UpperCased(c);
        switch (Classify(c)) {
            case FieldKey::Ignore: break;
            case FieldKey::Finish: return typed;
            case FieldKey::EraseAll:
                EraseBack(door, static_cast<int>(typed.size()));
                typed.clear();
                break;
            case FieldKey::EraseOne:
                if (typed.empty()) break;
                typed.pop_back();
                EraseBack(door, 1);
                break;
            case FieldKey::Type:
                if (static_cast<int>(typed.size()) >= length) break;
                PrintText(door, std::string(1, c));
                typed += c;
                break;
        }
    }
}

}  // namespace

std::string FieldInput(Door& door, const std::string& prompt, int fieldForeground,
                       int fieldBackground, int length) {
    Colour saved = CurrentColour(door);
    PrintText(door, prompt);
    bool upperCase = length < 0;
    length = std::abs(std::clamp(length, -kWidestField, kWidestField));
    SetColour(door, fieldForeground, fieldBackground);
    ShowBlankField(door, length);
    std::string typed = TakeKeys(door, length, upperCase);
    SetColour(door, saved.foreground, saved.background);
    NewLines(door, 1);
    return typed;
}

}  // namespace gw
