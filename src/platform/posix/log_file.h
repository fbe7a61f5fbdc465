#pragma once
// The sysop's log file: whole lines, each one write with O_APPEND under a lock,
// UTF-8 with every control byte replaced.

#include <string>

namespace gw {

class LogFile {
public:
    // Empty: gallopwinds.log in the current folder; "-": standard error.
    void Open(const std::string& path);
    void SetContext(const std::string& fields) { context_ = fields; }
    void Write(const std::string& fields);
    // The line of a fault that stops the program.
    void WriteFatal(const std::string& line);

private:
    std::string path_;
    bool open_ = false;
    std::string context_;
};

}  // namespace gw
