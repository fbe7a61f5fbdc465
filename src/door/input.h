#pragma once
#include <cstdint>
#include <string>

#include "codec/keys.h"

namespace gw {

struct Door;

// The caller's side of key reading that lives from one read to the next.
struct CallerKeys {
    KeyDecoder decoder{kCallerKeys};
    int held = -1;  // a byte that ended the last sequence, read before the line's next
};

int KeyWaiting(Door& door);
void WaitForInput(Door& door);
std::string PollKey(Door& door);
std::string GetKey(Door& door);
// A key code, one character, or empty; a lone ESC gives empty.
std::string PollKeyDecoded(Door& door);
// As PollKeyDecoded, but a lone ESC comes back as ESC.
std::string PollKeyDecodedWithEsc(Door& door);
// Waits for a key as GetKey does and returns it decoded (a lone ESC as ESC).
std::string GetKeyDecoded(Door& door);
// The caller's next key, decoded as PollKeyDecodedWithEsc does; empty when none.
std::string PollCallerKey(Door& door);
void FlushInput(Door& door);
// What the places that read keys see of a decoded key: the seven key codes and
// one-character keys; any other extended key means nothing.
std::string UsedKey(std::string key);

}  // namespace gw
