#pragma once
// Telnet on a caller's TCP socket: takes commands and option negotiation out of
// what the caller sends, answers each option request once (RFC 1143, so two
// peers never loop), and escapes 0xFF in what the door sends. No waiting for
// replies: a board's telnet server may have negotiated already and stay silent.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

namespace telnet {
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetCodec {
public:
    // The door's offers: WILL ECHO and WILL SUPPRESS-GO-AHEAD, and DO SUPPRESS-GO-AHEAD, so a
    // plain client goes to character mode with no local echo. Empty once already offered.
    std::string Opening();

    // Appends the caller's data bytes to `data` and the answers to send back to `replies`.
    // Commands are dropped (AYT too: an answer would be text the door's record of the
    // caller's screen does not have); subnegotiation is skipped whole, as no option the door
    // agrees to has one, so nothing of it is held. IAC IAC is one 0xFF; CR NUL and CR LF are
    // one CR. Any split across calls is the same as one call.
    void Receive(std::string_view bytes, std::string& data, std::string& replies);

    // The door's bytes for the line: each 0xFF doubled. CR goes out as it is, CR alone too:
    // a door returns the cursor with a bare CR, which every BBS terminal and telnet client
    // takes as such, while CR NUL would put a NUL before the next byte of every redrawn line.
    static std::string Send(std::string_view data);

private:
    enum class ReceiveState {
        Data,
        AfterCr,        // a CR was passed on; a NUL or LF next is part of it
        AfterIac,
        Option,         // after IAC WILL/WONT/DO/DONT, the option byte expected
        Subnegotiation,
        SubnegotiationIac,
    };
    // The RFC 1143 states of one side of one option. The door never asks to turn an option
    // off, so its WANTNO state and queue bit never arise.
    enum class OptionState : uint8_t { No, Yes, WantYes };

    void DataByte(uint8_t b, std::string& data);
    void AfterIacByte(uint8_t b, std::string& data);
    void OptionByte(uint8_t option, std::string& replies);
    void SubnegotiationIacByte(uint8_t b);
    // A WILL or WONT from the peer changes its side; a DO or DONT changes the door's.
    void Negotiate(OptionState& state, bool enable, bool agreeable, uint8_t option,
                   uint8_t yesVerb, uint8_t noVerb, std::string& replies);
    static void Request(std::string& out, uint8_t verb, uint8_t option);

    ReceiveState state_ = ReceiveState::Data;
    uint8_t verb_ = 0;
    std::array<OptionState, 256> ours_{};    // options the door performs
    std::array<OptionState, 256> theirs_{};  // options the caller's client performs
};

}  // namespace gw
