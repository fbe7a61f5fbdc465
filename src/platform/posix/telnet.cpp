#include "platform/posix/telnet.h"

namespace gw {
namespace {

using namespace telnet;

constexpr char kCr = '\r';

// The door echoes and sends no go-ahead; the caller's client may suppress its go-ahead too.
bool WeAgreeToPerform(uint8_t option) { return option == kEcho || option == kSuppressGoAhead; }
bool WeAgreeTheyPerform(uint8_t option) { return option == kSuppressGoAhead; }

}  // namespace

void TelnetCodec::Request(std::string& out, uint8_t verb, uint8_t option) {
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
}

std::string TelnetCodec::Opening() {
    std::string out;
    auto offer = [&](OptionState& state, uint8_t verb, uint8_t option) {
        if (state != OptionState::No) return;
        state = OptionState::WantYes;
        Request(out, verb, option);
    };
    offer(ours_[kEcho], kWill, kEcho);
    offer(ours_[kSuppressGoAhead], kWill, kSuppressGoAhead);
    offer(theirs_[kSuppressGoAhead], kDo, kSuppressGoAhead);
    return out;
}

void TelnetCodec::Receive(std::string_view bytes, std::string& data, std::string& replies) {
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        switch (state_) {
            case ReceiveState::Data: DataByte(b, data); break;
            case ReceiveState::AfterCr:
                state_ = ReceiveState::Data;
                if (b != '\0' && b != '\n') DataByte(b, data);
                break;
            case ReceiveState::AfterIac: AfterIacByte(b, data); break;
            case ReceiveState::Option: OptionByte(b, replies); break;
            case ReceiveState::Subnegotiation:
                if (b == kIac) state_ = ReceiveState::SubnegotiationIac;
                break;
            case ReceiveState::SubnegotiationIac: SubnegotiationIacByte(b); break;
        }
    }
}

// The CR goes on at once, so Enter is never held back waiting for the byte after it.
void TelnetCodec::DataByte(uint8_t b, std::string& data) {
    if (b == kIac) {
        state_ = ReceiveState::AfterIac;
        return;
    }
    data.push_back(static_cast<char>(b));
    if (b == kCr) state_ = ReceiveState::AfterCr;
}

void TelnetCodec::AfterIacByte(uint8_t b, std::string& data) {
    state_ = ReceiveState::Data;
    if (b == kIac) {
        data.push_back(static_cast<char>(kIac));
    } else if (b == kSb) {
        state_ = ReceiveState::Subnegotiation;
    } else if (b >= kWill && b <= kDont) {
        verb_ = b;
        state_ = ReceiveState::Option;
    }
    // Every other command (NOP, GA, AYT, BRK, IP, a stray SE, ...) is dropped.
}

// Inside a subnegotiation IAC SE ends it and IAC IAC is its data. Any other command there
// means the peer left out the SE: the subnegotiation ends and the command counts as one.
void TelnetCodec::SubnegotiationIacByte(uint8_t b) {
    if (b == kIac) {
        state_ = ReceiveState::Subnegotiation;
        return;
    }
    state_ = ReceiveState::Data;
    if (b == kSe) return;
    std::string ignored;
    AfterIacByte(b, ignored);
}

void TelnetCodec::OptionByte(uint8_t option, std::string& replies) {
    state_ = ReceiveState::Data;
    const bool enable = verb_ == kWill || verb_ == kDo;
    if (verb_ == kWill || verb_ == kWont) {
        Negotiate(theirs_[option], enable, WeAgreeTheyPerform(option), option, kDo, kDont, replies);
    } else {
        Negotiate(ours_[option], enable, WeAgreeToPerform(option), option, kWill, kWont, replies);
    }
}

// RFC 1143: a request that would change nothing is not answered, and an answer to the
// door's own request is an acknowledgement, not a new request.
void TelnetCodec::Negotiate(OptionState& state, bool enable, bool agreeable, uint8_t option,
                            uint8_t yesVerb, uint8_t noVerb, std::string& replies) {
    switch (state) {
        case OptionState::No:
            if (!enable) return;
            if (agreeable) {
                state = OptionState::Yes;
                Request(replies, yesVerb, option);
            } else {
                Request(replies, noVerb, option);
            }
            return;
        case OptionState::Yes:
            if (enable) return;
            state = OptionState::No;
            Request(replies, noVerb, option);
            return;
        case OptionState::WantYes:
            state = enable ? OptionState::Yes : OptionState::No;
            return;
    }
}

std::string TelnetCodec::Send(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (char c : data) {
        out.push_back(c);
        if (static_cast<uint8_t>(c) == kIac) out.push_back(c);
    }
    return out;
}

}  // namespace gw
