#pragma once
// The sysop's terminal on standard input/output while it serves as the local
// console: raw mode and the alternate screen, its size, its keyboard bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace gw {

class Console {
public:
    // Takes the terminal: raw mode, alternate screen. False when standard
    // input and output are not both a terminal.
    bool Start();
    // Gives the terminal back as it was: normal mode, main screen.
    void Stop();
    bool Active() const { return active_; }
    // Around a shell: the terminal in its normal mode for a while, then taken again.
    void Suspend();
    void Resume();

    // False when the terminal took only part of the bytes (none once it has hung up).
    bool Write(std::string_view bytes);
    bool Drawable() const { return active_ && !outputGone_; }
    // Rows and columns; 0 when the terminal does not say.
    void Size(int& rows, int& columns) const;

    // The keyboard bytes waiting now, at most `max`; none once the terminal is gone.
    std::string ReadWaiting(size_t max);
    // Waits up to `milliseconds` for keyboard bytes.
    bool WaitForInput(int milliseconds);
    // The descriptor to wait on for keys; -1 when there is none.
    int InputFd() const;

private:
    void Enter();
    void Leave();

    bool active_ = false;
    bool gone_ = false;        // the terminal hung up: no more keys
    bool outputGone_ = false;  // writes to it fail: nothing more is drawn
};

}  // namespace gw
