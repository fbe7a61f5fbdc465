#pragma once
// --init: a ready door folder made from the files the door ships with.

#include <iosfwd>
#include <string>

namespace gw {

// Where the shipped board.cfg and pictures are, judged from the program's own path:
// <prefix>/bin/gallopwinds uses <prefix>/share/gallopwinds, a build folder in a checkout
// uses the checkout's assets/. Empty when neither holds them.
std::string FindShippedFiles(const std::string& programPath);

// Creates |folder| when missing and copies in what it lacks, never overwriting a file
// that is there. Says what it did on |out|, a fault as one line on |err|; returns the
// exit code, 0 or 1.
int MakeDoorFolder(const std::string& folder, const std::string& programPath, std::ostream& out,
                   std::ostream& err);

}  // namespace gw
