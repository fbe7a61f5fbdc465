/*
 * Writes the high-score list to files in five formats, picked by each path's extension.
 * WriteBulletins opens the player file once and runs WriteBulletin for each path. There a Format
 * supplies the start, one entry per player and the end, ChunkedOutput gathers these into larger
 * writes, and the file is committed last, after every write has succeeded. The ANSI, ASCII and
 * plain text formats draw rows of 80 cells, while JSON and HTML are built straight from the
 * records. A failure comes back as text for its own path, so the other paths are still tried.
 */
#include "ledger/bulletin.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <memory>

#include "door/call_log.h"
#include "ledger/high_scores.h"
#include "ledger/player_file.h"
#include "platform/platform.h"
#include "codec/cp437.h"
#include "term/ascii_glyphs.h"
#include "door/output.h"

namespace gw {
namespace {

constexpr int kColumns = 80;
// Bytes gathered before they go to the file: a long list is written as it is read.
constexpr size_t kWriteChunk = 64 * 1024;

constexpr int kRuleColour = kBannerRuleColour;

// A cell nothing was put in stays a blank in the rule colour.
struct Cell {
    char glyph = ' ';
    int colour = kRuleColour;  // PC foreground, on black
};

// One 80-column row of the board's picture.
class Row {
public:
    Row() { cells_.fill(Cell{}); }
    // Columns count from 1, and `column` must be at least 1. Text past column 80 is dropped. A
    // later Put overwrites an earlier one, blanks included, which is how the headings lay a title
    // into a rule. Returns the row so that calls can be chained.
    Row& Put(int column, const std::string& text, int colour) {
        for (size_t i = 0; i < text.size() && column - 1 + static_cast<int>(i) < kColumns; ++i) {
            cells_[static_cast<size_t>(column - 1) + i] = Cell{text[i], colour};
        }
        return *this;
    }
    // A text of 20 characters starts at (80 - 20) / 2 = 30 and fills columns 30 to 49. One too
    // long to centre starts at column 1 and Put cuts it at the edge.
    Row& Centre(const std::string& text, int colour) {
        const int column = std::max(1, (kColumns - static_cast<int>(text.size())) / 2);
        return Put(column, text, colour);
    }
    // The columns up to the last one not blank: trailing blanks are not written.
    int Used() const {
        // Looks at glyphs, not colours, and gives 0 for a row with nothing on it.
        int used = kColumns;
        while (used > 0 && cells_[static_cast<size_t>(used - 1)].glyph == ' ') --used;
        return used;
    }
    const Cell& At(int column) const { return cells_[static_cast<size_t>(column - 1)]; }

private:
    std::array<Cell, kColumns> cells_;
};

// The board's heading, as the banner and column names stand over the list on screen.
std::vector<Row> HeadingRows() {
    // rows[2] is never filled: it is the blank row between the banner and the column names.
    std::vector<Row> rows(5);
    rows[0].Put(1, std::string(kColumns, '='), kRuleColour).Centre(kCreditBannerText, kBannerCreditColour);
    rows[1].Put(1, std::string(kColumns, '-'), kRuleColour).Centre(kHighScoresTitle, kBannerTitleColour);
    rows[3].Put(1, std::string(kColumns, '-'), kRuleColour);
    rows[4].Put(kScoreHeadingColumn, kScoreHeading, kScoreHeadingColour);
    return rows;
}

// The name and the cash start at fixed columns; the wins and losses get theirs from their own
// text, so the text is made first.
Row ScoreRow(const PlayerRecord& record) {
    const std::string wins = NumberText(record.wins);
    const std::string losses = NumberText(record.losses);
    const std::string cash = SignedNumberText(record.cash);
    Row row;
    row.Put(kScoreNameColumn, ShownName(record.name), kScoreListColour)
        .Put(ScoreWinsColumn(wins), wins, kScoreListColour)
        .Put(ScoreLossesColumn(losses), losses, kScoreListColour)
        .Put(kScoreCashColumn, cash, kScoreListColour);
    return row;
}

// How a format writes the board: a start, each player in the board's order, an end.
class Format {
public:
    // Formats are deleted through a pointer to this base, so the destructor must be virtual.
    virtual ~Format() = default;
    virtual std::string Begin() = 0;
    // `rank` counts from 1 in the order the entries are written.
    virtual std::string Entry(size_t rank, const PlayerRecord& record) = 0;
    virtual std::string End() = 0;
};

// The picture formats, row by row. A row of all 80 columns gets no line end: a terminal that
// wraps at once would show a blank line after it, and one that holds the wrap moves on with
// the next glyph. A blank row after it is therefore one blank, never a bare line end.
class PictureFormat : public Format {
public:
    // The derived formats supply only the parts that differ: how a row's glyphs are written, how a
    // line ends, and what stands before and after the picture.
    std::string Begin() override {
        std::string text = Start();
        for (const Row& row : HeadingRows()) text += RowText(row);
        return text;
    }
    // The rank is left unused, as the picture has no column for it.
    std::string Entry(size_t, const PlayerRecord& record) override { return RowText(ScoreRow(record)); }
    std::string End() override { return Finish(); }

protected:
    virtual std::string Start() { return {}; }
    virtual std::string Finish() { return {}; }
    virtual std::string Glyphs(const Row& row, int used) = 0;
    virtual std::string LineEnd(bool fullRow) const { return fullRow ? "" : "\r\n"; }

private:
    std::string RowText(const Row& row) {
        // At least one column is written, even for a blank row. In the heading, the two top rules
        // run on with no line end, the blank row gives " \r\n", the third rule again has no line
        // end, and the column names end with CR LF.
        const int used = std::max(row.Used(), 1);
        return Glyphs(row, used) + LineEnd(used == kColumns);
    }
};

// Code page 437 with ANSI colour, the in-door board's look.
class AnsiFormat : public PictureFormat {
protected:
    // Drops whatever colour was set before the picture; Finish does the same after it, so the last
    // entry's colour does not run on into later text.
    std::string Start() override { return "\x1B[0m"; }
    std::string Finish() override { return "\x1B[0m\r\n"; }
    std::string Glyphs(const Row& row, int used) override {
        // The PC and ANSI orders swap red and blue: PC 1 is blue and ANSI 4 is, PC 4 is red and
        // ANSI 1 is. The index is the colour's low three bits.
        static constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
        std::string text;
        // Matches no real colour, so each row opens with its own colour sequence and does not
        // depend on the row before.
        int colour = -1;
        for (int column = 1; column <= used; ++column) {
            const Cell& cell = row.At(column);
            // A sequence goes out only where the colour changes, not for each glyph.
            if (cell.colour != colour) {
                colour = cell.colour;
                // Each sequence starts with 0, which clears the bold of a bright colour before a
                // dark one follows. Colour 10 gives bold and 32 (10 & 7 = 2, which maps to 2);
                // colour 1 gives 34 without bold.
                text += std::string("\x1B[0;") + (colour > 7 ? "1;" : "") + "3" +
                        std::to_string(kAnsiOfPc[static_cast<size_t>(colour & 7)]) + "m";
            }
            text += cell.glyph;
        }
        return text;
    }
};

// 7-bit text: every glyph as the ASCII look-alike an ASCII caller gets.
class AsciiFormat : public PictureFormat {
protected:
    // The colours of the cells are dropped, and each cell is turned into its look-alike by itself.
    std::string Glyphs(const Row& row, int used) override {
        std::string text;
        for (int column = 1; column <= used; ++column) text += AsciiGlyph(static_cast<uint8_t>(row.At(column).glyph));
        return text;
    }
};

// UTF-8 text for reading anywhere: plain line ends, the glyphs as the console shows them.
class TextFormat : public PictureFormat {
protected:
    // A full row gets its line end too, since a text file's reader cannot be counted on to wrap at
    // column 80.
    std::string LineEnd(bool) const override { return "\n"; }
    std::string Glyphs(const Row& row, int used) override {
        std::string text;
        // The row is laid out and measured in code page 437, one byte per column, and turned into
        // UTF-8 only afterwards, when a glyph may take several bytes.
        for (int column = 1; column <= used; ++column) text += row.At(column).glyph;
        return Utf8Text(text);
    }
};

// A stored name as text for the machine-read formats: blanks trimmed, UTF-8.
std::string NameText(const PlayerRecord& record) { return Utf8Text(std::string(TrimBlanks(record.name))); }
std::string DateText(const PlayerRecord& record) { return Utf8Text(std::string(TrimBlanks(record.lastPlayDate))); }

// One JSON object holding the time of writing and an array of players, with each player on a line
// of its own.
class JsonFormat : public Format {
public:
    explicit JsonFormat(const std::string& writtenAt) : writtenAt_(writtenAt) {}
    std::string Begin() override { return "{\"written\":" + JsonString(writtenAt_) + ",\"players\":["; }
    std::string Entry(size_t rank, const PlayerRecord& record) override {
        // The comma stands before each player but the first, so the list can be written as it is
        // read, without knowing which player is last. With no players, Begin and End alone still
        // make a valid empty array.
        return std::string(rank > 1 ? "," : "") + "\n{\"rank\":" + std::to_string(rank) +
               ",\"name\":" + JsonString(NameText(record)) + ",\"cash\":" + std::to_string(record.cash) +
               ",\"wins\":" + std::to_string(record.wins) + ",\"losses\":" + std::to_string(record.losses) +
               ",\"lastPlayDate\":" + JsonString(DateText(record)) + "}";
    }
    std::string End() override { return "\n]}\n"; }

private:
    std::string writtenAt_;
};

// Markup characters escaped; control bytes, which a page may not hold, as blanks.
std::string HtmlText(const std::string& utf8) {
    // Each character is looked at once, so the '&' of an escape just added is not escaped again.
    // The bytes of a multi-byte UTF-8 character are all 0x80 or above and pass unchanged.
    std::string text;
    for (char c : utf8) {
        const auto byte = static_cast<uint8_t>(c);
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        case '\'': text += "&#39;"; break;
        default: text += byte < 0x20 || byte == 0x7F ? ' ' : c;
        }
    }
    return text;
}

// One page with its own style, and markup that is well-formed XML too.
class HtmlFormat : public Format {
public:
    explicit HtmlFormat(const std::string& writtenAt) : writtenAt_(writtenAt) {}
    // Leaves the table, body and page open for the rows; End closes them.
    std::string Begin() override {
        return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
               "<title>Gallopwinds high scores</title>\n<style>\n"
               "body { background: #000; color: #aaa; font-family: monospace; }\n"
               "h1 { color: #5f5; font-size: 1.2em; }\n"
               "table { border-collapse: collapse; }\n"
               "th { color: #5f5; text-align: left; padding: 0 1em; }\n"
               "td { color: #55f; padding: 0 1em; }\n"
               "td.number { text-align: right; }\n"
               "</style>\n</head>\n<body>\n<h1>" + HtmlText(std::string(TrimBlanks(kHighScoresTitle))) +
               "</h1>\n<p>Written <time>" + HtmlText(writtenAt_) + "</time></p>\n"
               "<table>\n<thead><tr><th>Rank</th><th>Name</th><th>Wins</th><th>Losses</th><th>Cash</th>"
               "<th>Last played</th></tr></thead>\n<tbody>\n";
    }
    std::string Entry(size_t rank, const PlayerRecord& record) override {
        // Takes a long so that the rank, the counts and the cash can share one kind of
        // right-aligned cell.
        const auto number = [](long value) { return "<td class=\"number\">" + std::to_string(value) + "</td>"; };
        // The cells must keep the order of the column heads written in Begin.
        return "<tr>" + number(static_cast<long>(rank)) + "<td>" + HtmlText(NameText(record)) + "</td>" +
               number(record.wins) + number(record.losses) + number(record.cash) + "<td>" +
               HtmlText(DateText(record)) + "</td></tr>\n";
    }
    std::string End() override { return "</tbody>\n</table>\n</body>\n</html>\n"; }

private:
    std::string writtenAt_;
};

// The picture formats take no time of writing, as they do not show one. The null at the end is
// reached only when no case matches.
std::unique_ptr<Format> FormatFor(BulletinFormat format, const std::string& writtenAt) {
    switch (format) {
    case BulletinFormat::Ansi: return std::make_unique<AnsiFormat>();
    case BulletinFormat::Ascii: return std::make_unique<AsciiFormat>();
    case BulletinFormat::Text: return std::make_unique<TextFormat>();
    case BulletinFormat::Json: return std::make_unique<JsonFormat>(writtenAt);
    case BulletinFormat::Html: return std::make_unique<HtmlFormat>(writtenAt);
    }
    return nullptr;
}

// Gathers the text and hands it to the file a chunk at a time; the first failure is kept.
class ChunkedOutput {
public:
    // Keeps a reference, so the file must outlive this object.
    explicit ChunkedOutput(WholeFileWriter& file) : file_(file) {}
    // Reports no failure itself; the caller learns of one from the last Flush. A piece of text is
    // never split, so a write may be somewhat larger than the chunk size.
    void Add(const std::string& text) {
        pending_ += text;
        if (pending_.size() >= kWriteChunk) Flush();
    }
    bool Flush() {
        // After a failure nothing more is appended, so reason_ keeps the first cause. The text is
        // still thrown away, which keeps a long list from piling up in memory.
        if (ok_ && !pending_.empty()) ok_ = file_.Append(pending_, reason_);
        pending_.clear();
        return ok_;
    }
    const std::string& Reason() const { return reason_; }

private:
    WholeFileWriter& file_;
    std::string pending_;
    std::string reason_;
    bool ok_ = true;
};

}  // namespace

// Bytes below 0x80, control bytes among them, pass as they are and are left to JsonString or
// HtmlText. It must be applied once only: a second pass would take the UTF-8 bytes for code page
// 437 glyphs.
std::string Utf8Text(const std::string& cp437) {
    std::string text;
    for (char c : cp437) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80) text += c;
        else text += Cp437Glyph(byte);
    }
    return text;
}

// Adds the surrounding quotes itself. The input must already be UTF-8, because bytes from 0x80 up
// are copied as they are.
std::string JsonString(const std::string& utf8) {
    std::string text = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            text += "\\u00";
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// Only the last extension counts, in either case: "Scores.ANS" gives Ansi. A path with no
// extension, or an unlisted one, gives no value.
std::optional<BulletinFormat> BulletinFormatOf(const std::string& path) {
    struct Extension {
        const char* name;
        BulletinFormat format;
    };
    static constexpr Extension kExtensions[] = {{".ans", BulletinFormat::Ansi},  {".asc", BulletinFormat::Ascii},
                                                {".txt", BulletinFormat::Text},  {".json", BulletinFormat::Json},
                                                {".html", BulletinFormat::Html}};
    std::string extension = std::filesystem::path(path).extension().string();
    // tolower is undefined for negative values other than EOF, so a char above 0x7F has to go
    // through unsigned char first.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Extension& known : kExtensions) {
        if (extension == known.name) return known.format;
    }
    return std::nullopt;
}

// A null `players` stands for a board nobody has played on yet: the file is still written, with
// its heading and no entries. On false, `reason` says why.
bool WriteBulletin(RecordFile* players, const std::string& path, size_t top, const std::string& writtenAt,
                   std::string& reason) {
    // Settled before the file is begun, so a path with an unknown extension leaves nothing started
    // on disk.
    const std::optional<BulletinFormat> format = BulletinFormatOf(path);
    if (!format) {
        reason = "not a bulletin's name (.ans, .asc, .txt, .json or .html)";
        return false;
    }
    WholeFileWriter file;
    if (!file.Begin(path, reason)) return false;
    std::unique_ptr<Format> writer = FormatFor(*format, writtenAt);
    ChunkedOutput output(file);
    output.Add(writer->Begin());
    size_t rank = 0;
    if (players != nullptr) {
        // Entries are written as they are read, at most `top` being asked for. The callback cannot
        // stop the reading, so a failed write shows only at the Flush below.
        const bool read = ForEachInBoardOrder(*players, top, [&](const ScoreEntry& entry) {
            output.Add(writer->Entry(++rank, entry.record));
        }, reason);
        if (!read) {
            reason = "user.lst: cannot " + reason;
            return false;
        }
    }
    output.Add(writer->End());
    // Sends what is left below a full chunk and also brings up a failure from any earlier write,
    // so it has to come before the commit.
    if (!output.Flush()) {
        reason = output.Reason();
        return false;
    }
    return file.Commit(reason);
}

// Calls `done` once for each path, in the order of the request, with an empty failure when the
// bulletin was written.
void WriteBulletins(const std::string& playerPath, const BulletinRequest& request,
                    const std::function<void(const std::string& path, const std::string& failure)>& done) {
    RecordFile players;
    std::string reason;
    std::error_code error;
    // The form with an error code is used because it does not throw. No player file is not a
    // failure, while one that exists but cannot be opened fails every path with the same reason.
    const bool any = std::filesystem::exists(playerPath, error);
    const bool opened = any && players.Open(playerPath, reason);
    if (any && !opened) reason = playerPath + ": cannot open the file: " + reason;
    for (const std::string& path : request.paths) {
        // Each path starts from a fresh copy, so the failure of one bulletin does not show up in
        // the next one's message.
        std::string why = reason;
        const bool written =
            (opened || !any) && WriteBulletin(opened ? &players : nullptr, path, request.top, request.writtenAt, why);
        done(path, written ? std::string() : why);
    }
}

// A bulletin that could not be written is logged and goes no further; a written one leaves no line
// in the log.
void WriteCallBulletins(Platform& platform, const std::string& playerPath, const BulletinRequest& request) {
    WriteBulletins(playerPath, request, [&](const std::string& path, const std::string& failure) {
        if (!failure.empty()) LogEvent(platform, "bulletin-not-written", {{"file", path}, {"reason", failure}});
    });
}

}  // namespace gw
