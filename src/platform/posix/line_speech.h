#pragma once
// How the bytes on the caller's line are spoken: telnet on a socket that needs it, and UTF-8
// for a caller whose terminal shows it. Above the line everything is code page 437; this
// converts on the way out and back, and runs the probe that asks the terminal.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/line_charset.h"
#include "platform/posix/telnet.h"

namespace gw {

class LineSpeech {
public:
    using Clock = std::chrono::steady_clock;
    // After the probe's answer, a late report is still taken out of the keys for this long.
    static constexpr std::chrono::seconds kLateReportWatch{5};
    // A possible start of a late report is given up as keys after this much quiet.
    static constexpr std::chrono::milliseconds kHeldKeyQuiet{100};

    // Chooses how to speak; `tcpSocket` says the line is one. Gives the bytes to send at once
    // (the telnet offer), already as the line carries them.
    std::string Open(const LineOptions& options, bool tcpSocket);
    bool Telnet() const { return telnet_ != nullptr; }
    bool Utf8() const { return encoder_ != nullptr; }

    // Code page 437 from the door, as the line carries it.
    std::string ToLine(std::string_view data);
    // The same, added to the end of `line`: a plain line takes the bytes as they are, uncopied.
    void AppendToLine(std::string_view data, std::string& line);
    // Bytes off the line, as code page 437 keys. Answers to the caller's telnet requests are
    // added to `replies`, to go out with the next send.
    std::string FromLine(std::string_view raw, std::string& replies, Clock::time_point now);

    // The charset probe: the question as the line carries it; then feed FromLine until Asking()
    // is false or the second is up, and EndProbe() gives the erasing bytes (and keys held, in
    // `keys`) to send.
    std::string StartProbe();
    bool Asking() const { return probe_ && probe_->Answer() == CharsetProbe::Charset::Pending; }
    std::string EndProbe(std::string& keys, Clock::time_point now);
    // True while a key could be held back as the start of a late report: the line must be
    // looked at again soon, and HeldKeys() called once it has been quiet.
    bool HoldsKeys() const { return probe_ != nullptr; }
    std::string HeldKeys(Clock::time_point now);

private:
    std::string Decoded(std::string data);
    void TakeAnswer();

    std::unique_ptr<TelnetCodec> telnet_;
    std::unique_ptr<Utf8Encoder> encoder_;
    Utf8Decoder decoder_;
    std::unique_ptr<CharsetProbe> probe_;
    Clock::time_point lastReceived_{};
    Clock::time_point watchUntil_{};
};

}  // namespace gw
