#pragma once
// --init: a ready door folder made from the files the door ships with.

#include <iosfwd>
#include <string>
#include <vector>

namespace gw {

// Where the shipped board.cfg and pictures may be, in order, judged from the program's own
// path: <prefix>/bin/gallopwinds uses <prefix>/share/gallopwinds, and any other program the
// assets/ of the source tree it was built from, wherever its build folder was.
std::vector<std::string> ShippedPlaces(const std::string& programPath);

// The first of |places| that holds all the shipped files; empty when none does.
std::string FindShippedFiles(const std::vector<std::string>& places);

// Creates |folder| when missing and copies in what it lacks from the first of |places| that
// has it all, never overwriting a file that is there. Says what it did on |out|, a fault as
// one line on |err|; returns the exit code, 0 or 1.
int MakeDoorFolder(const std::string& folder, const std::vector<std::string>& places, std::ostream& out,
                   std::ostream& err);

}  // namespace gw
