#pragma once
// Score bulletins: the high-score board as files a board shows, in the format the file's
// extension names, each written whole.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace gw {

class Platform;

enum class BulletinFormat { Ansi, Ascii, Text, Json, Html };

constexpr size_t kBulletinTopDefault = 10;

// Code page 437 text as UTF-8, each byte the glyph the console shows for it.
std::string Utf8Text(const std::string& cp437);
// A JSON string of UTF-8 text: quotes and backslashes escaped, control bytes as \u00XX.
std::string JsonString(const std::string& utf8);

// .ans, .asc, .txt, .json or .html in any case; nothing for any other name.
std::optional<BulletinFormat> BulletinFormatOf(const std::string& path);

// What the bulletins of a call or of the tool are: where, how many players, and when.
struct BulletinRequest {
    std::vector<std::string> paths;
    size_t top = kBulletinTopDefault;
    std::string writtenAt;  // ISO 8601, for the .json and .html
};

// One bulletin of the board's first `top` players, read from the open player file (null:
// there is none yet): a temporary file beside `path`, then a rename. False with the reason;
// `path` is untouched then.
bool WriteBulletin(RecordFile* players, const std::string& path, size_t top, const std::string& writtenAt,
                   std::string& reason);

// Every bulletin of the request from the player file at `playerPath` (opened apart from the
// call's own; a missing one has no players and is not made). `done` hears of each path in
// turn, with the reason when it could not be written; the others are still written.
void WriteBulletins(const std::string& playerPath, const BulletinRequest& request,
                    const std::function<void(const std::string& path, const std::string& failure)>& done);
// The same at the end of a call: each that cannot be written is one log line.
void WriteCallBulletins(Platform& platform, const std::string& playerPath, const BulletinRequest& request);

}  // namespace gw
