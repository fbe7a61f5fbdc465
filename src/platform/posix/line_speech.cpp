/*
 * Outgoing text is made UTF-8 first and wrapped for telnet last; incoming bytes go back through
 * telnet, then the probe, then the decoder. The encoder's existence is the one sign, in both
 * directions, that the line is UTF-8. EndProbe needs a StartProbe before it.
 */
#include "platform/posix/line_speech.h"

namespace gw {

std::string LineSpeech::Open(const LineOptions& options, bool tcpSocket) {
    const bool telnet = options.telnet == TelnetChoice::On || (options.telnet == TelnetChoice::Auto && tcpSocket);
    if (telnet) telnet_ = std::make_unique<TelnetCodec>();
    if (options.charset == CharsetChoice::Utf8) encoder_ = std::make_unique<Utf8Encoder>();
    return telnet_ ? telnet_->Opening() : std::string();
}

std::string LineSpeech::ToLine(std::string_view data) {
    std::string text = encoder_ ? encoder_->Encode(data) : std::string(data);
    return telnet_ ? TelnetCodec::Send(text) : text;
}

void LineSpeech::AppendToLine(std::string_view data, std::string& line) {
    if (!encoder_ && !telnet_) {
        line += data;
        return;
    }
    line += ToLine(data);
}

std::string LineSpeech::Decoded(std::string data) { return encoder_ ? decoder_.Decode(data) : data; }

std::string LineSpeech::FromLine(std::string_view raw, std::string& replies, Clock::time_point now) {
    std::string data;
    if (telnet_) {
        telnet_->Receive(raw, data, replies);
    } else {
        data = raw;
    }
    if (!data.empty()) lastReceived_ = now;
    if (probe_) {
        data = probe_->Filter(data);
        // Filter hands out the held keys in the same call that finds the answer, so the encoder
        // must exist before they are decoded.
        TakeAnswer();
    }
    return Decoded(std::move(data));
}

// The probe's bytes are plain ASCII and one UTF-8 character: sent as they are.
std::string LineSpeech::StartProbe() {
    probe_ = std::make_unique<CharsetProbe>();
    std::string query = CharsetProbe::Query();
    return telnet_ ? TelnetCodec::Send(query) : query;
}

void LineSpeech::TakeAnswer() {
    // Runs on every read while the probe lives; a second encoder would lose the first one's place
    // in a sequence.
    if (probe_->Answer() == CharsetProbe::Charset::Utf8 && !encoder_) encoder_ = std::make_unique<Utf8Encoder>();
}

std::string LineSpeech::EndProbe(std::string& keys, Clock::time_point now) {
    if (Asking()) {
        keys = probe_->Timeout();
        TakeAnswer();
        keys = Decoded(std::move(keys));
    }
    // After a timeout the report is still unseen, so the probe stays to take it out.
    if (probe_->Watching()) {
        watchUntil_ = now + kLateReportWatch;
    } else {
        keys += Decoded(probe_->ReleaseHeld());
        probe_.reset();
    }
    return ToLine(CharsetProbe::Erase());
}

std::string LineSpeech::HeldKeys(Clock::time_point now) {
    if (!probe_ || Asking() || now - lastReceived_ < kHeldKeyQuiet) return {};
    std::string keys = Decoded(probe_->ReleaseHeld());
    // Only after the release, or the held bytes would go with the probe.
    if (now >= watchUntil_ || !probe_->Watching()) probe_.reset();
    return keys;
}

}  // namespace gw
