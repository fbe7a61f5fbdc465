#pragma once
// The keys a run of bytes makes, as a key reader meets them one at a time.

#include <string>
#include <vector>

#include "codec/keys.h"

namespace gw::testing {

// Feeds the bytes one at a time, a byte that ended a sequence without belonging to it fed
// again, and gives up on what is left unfinished at the end. Each key is `name(key)`;
// an empty name leaves the key out.
template <typename Name>
std::vector<std::string> DecodedKeys(const KeyPolicy& policy, const std::string& bytes, Name name) {
    KeyDecoder decoder(policy);
    std::vector<std::string> keys;
    auto take = [&](const KeyStep& step) {
        if (!step.done) return;
        std::string named = name(step.key);
        if (!named.empty()) keys.push_back(std::move(named));
    };
    for (const char c : bytes) {
        KeyStep step = decoder.Feed(static_cast<uint8_t>(c));
        take(step);
        while (step.replay >= 0) {
            step = decoder.Feed(static_cast<uint8_t>(step.replay));
            take(step);
        }
    }
    if (decoder.Midway()) take(decoder.GiveUp());
    return keys;
}

}  // namespace gw::testing
