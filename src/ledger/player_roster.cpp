/*
 * Checks, finds, rewrites, removes and copies the 51-byte records of a player file. A record's
 * place is counted from 1 and the number stored in it has to equal that place, so the code that
 * writes or moves a record sets the number itself. Bytes past the last whole record are a torn
 * tail, told apart by dividing the file size. Nothing here takes a lock itself, so a caller
 * sharing the file has to hold one.
 */
#include "ledger/player_roster.h"

#include <algorithm>

namespace gw {
namespace {

constexpr int64_t kMoveChunkRecords = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "MM-DD-YYYY" as the door writes it, with the field's two blanks after it.
bool DateIsSound(const std::string& stored) {
    const std::string_view date = TrimBlanks(stored);
    // The second test looks at the untrimmed field: a date shifted right by one blank still trims
    // to 10 characters, but leaves its last digit at index 10 and is refused.
    if (date.size() != 10 || stored.find_first_not_of(' ', 10) != std::string::npos) return false;
    for (size_t i = 0; i < date.size(); ++i) {
        const bool dash = i == 2 || i == 5;
        if (dash ? date[i] != '-' : !IsDigit(date[i])) return false;
    }
    const int month = (date[0] - '0') * 10 + (date[1] - '0');
    const int day = (date[3] - '0') * 10 + (date[4] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool HasControlBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Plain char may be signed; without the cast a byte such as 0x84 would be negative and
        // count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

std::string RecordDamage(std::string_view bytes, int64_t position) {
    const PlayerRecord record = DecodePlayerRecord(bytes);
    // The checks stop at the first damage, so a record with several is reported by its number
    // first.
    if (record.recordNumber != position) return "record number " + std::to_string(record.recordNumber);
    if (TrimBlanks(record.name).empty()) return "blank name";
    if (HasControlBytes(record.name)) return "control bytes in the name";
    if (!DateIsSound(record.lastPlayDate)) return "date not MM-DD-YYYY";
    return {};
}

bool TornTailBytes(RecordFile& file, int64_t& bytes, std::string& reason) {
    int64_t size = 0;
    if (!file.Size(size, reason)) return false;
    bytes = size % kPlayerRecordBytes;
    return true;
}

bool FindPlayerRecord(RecordFile& file, const std::string& key, int64_t& position, PlayerRecord& found,
                      std::string& reason) {
    position = 0;
    return ScanRecords(file, [&](int64_t first, std::string_view records) {
        for (size_t at = 0; at < records.size(); at += kPlayerRecordBytes) {
            const std::string_view record = records.substr(at, kPlayerRecordBytes);
            // The key must already be trimmed and at most 25 bytes long, or no stored name can
            // equal it.
            if (TrimBlanks(record.substr(0, kPlayerNameBytes)) != key) continue;
            found = DecodePlayerRecord(record);
            // With first 4096 and at 102 the position is 4096 + 2 + 1 = 4099. Returning false then
            // ends the scan, so a later record of the same name is not reached.
            position = first + static_cast<int64_t>(at / kPlayerRecordBytes) + 1;
            return false;
        }
        return true;
    }, reason);
}

bool WritePlayerRecord(RecordFile& file, int64_t position, PlayerRecord record, std::string& reason) {
    record.recordNumber = static_cast<int32_t>(position);
    // Position 3 starts at byte 102; positions below 1 would give a negative offset.
    return file.WriteAt((position - 1) * kPlayerRecordBytes, EncodePlayerRecord(record), reason);
}

// One pass from the front: each kept record is written where the kept ones before it end.
// The write never passes the read, so nothing is overwritten before it has been read.
bool RemoveRecords(RecordFile& file, const std::function<bool(int64_t position, std::string_view record)>& drop,
                   bool dropTornTail, int64_t& dropped, std::string& reason) {
    int64_t size = 0;
    if (!file.Size(size, reason)) return false;
    const int64_t count = size / kPlayerRecordBytes;
    int64_t kept = 0;
    dropped = 0;
    std::string chunk;
    for (int64_t first = 0; first < count; first += kMoveChunkRecords) {
        const int64_t records = std::min(kMoveChunkRecords, count - first);
        if (!file.ReadAt(first * kPlayerRecordBytes, records * kPlayerRecordBytes, chunk, reason)) return false;
        std::string keep;
        const int64_t keptBefore = kept;
        for (size_t at = 0; at + kPlayerRecordBytes <= chunk.size(); at += kPlayerRecordBytes) {
            const std::string_view record = std::string_view(chunk).substr(at, kPlayerRecordBytes);
            const int64_t position = first + static_cast<int64_t>(at / kPlayerRecordBytes) + 1;
            if (drop(position, record)) {
                ++dropped;
                continue;
            }
            PlayerRecord moved = DecodePlayerRecord(record);
            const bool numbered = moved.recordNumber == position;
            // If record 2 is dropped, record 3 arrives with kept at 1 and becomes number 2; it has
            // moved, so it is encoded anew.
            moved.recordNumber = static_cast<int32_t>(++kept);
            // A record that stays where it is keeps its bytes exactly, whatever they hold.
            keep += numbered && kept == position ? std::string(record) : EncodePlayerRecord(moved);
        }
        // Until something is dropped the kept records already lie at their offsets, so the chunk
        // is not written.
        if (dropped > 0 && !file.WriteAt(keptBefore * kPlayerRecordBytes, keep, reason)) return false;
    }
    int64_t end = kept * kPlayerRecordBytes;
    // Five records and 7 stray bytes make 262. With one record dropped, end is 204, the tail moves
    // there from 255, and the file is cut to 211.
    const int64_t tail = size - count * kPlayerRecordBytes;
    if (tail > 0 && !dropTornTail) {
        std::string bytes;
        if (!file.ReadAt(count * kPlayerRecordBytes, tail, bytes, reason)) return false;
        if (dropped > 0 && !file.WriteAt(end, bytes, reason)) return false;
        end += tail;
    }
    return end == size || file.Truncate(end, reason);
}

bool CopyPlayerFile(RecordFile& file, const std::string& to, bool& exists, std::string& reason) {
    exists = false;
    int64_t size = 0;
    if (!file.Size(size, reason)) return false;
    WholeFileWriter copy;
    if (!copy.Begin(to, reason)) return false;
    constexpr int64_t kCopyChunk = 1 << 20;
    std::string bytes;
    for (int64_t at = 0; at < size; at += kCopyChunk) {
        if (!file.ReadAt(at, std::min(kCopyChunk, size - at), bytes, reason) || !copy.Append(bytes, reason)) {
            return false;
        }
    }
    // The size was taken once at the start, so records appended since are not in the copy. Passing
    // false for replace lets exists tell a taken name from other failures.
    return copy.Commit(reason, false, &exists);
}

}  // namespace gw
