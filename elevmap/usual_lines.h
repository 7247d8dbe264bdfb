// The fast path for the lines nearly every height list is made of: an
// optional '-', at most eight digits, optionally a point and at most eight
// more, then the line feed ("-12.3456"). Such a line converts exactly as
// parse_height converts it; any other line is left to parse_height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "line_reader.h"

// Converts the usual line from `text` to its line feed at `line_feed`;
// false, touching nothing, for any other text. The 8 bytes from every
// position up to the line feed must be readable.
bool convert_usual_line(const char* text, const char* line_feed, float& height);

// Its two halves: lines of at most 8 characters after the sign, and the
// rest; either returns false, touching nothing, for a line it does not take.
bool convert_short_usual_line(const char* text, const char* line_feed, float& height);
bool convert_long_usual_line(const char* text, const char* line_feed, float& height);

// A converter above on a piece as the line reader hands it out.
using UsualLineConverter = bool (*)(const char* text, const char* line_feed, float& height);
bool parse_usual_height(std::string_view line, float& height,
                        UsualLineConverter convert = convert_usual_line);

// Bit k set when p[k] is a line feed, for the 64 bytes from p: with the
// processor's 16-byte compares where it has them, else a word at a time
// (line_feed_mask_by_words, which gives the same on every machine).
std::uint64_t line_feed_mask(const char* p);
std::uint64_t line_feed_mask_by_words(const char* p);

// Converts usual lines from `line`, the start of a line, into `heights`, up
// to `room` of them (none when room is under 64, the most one window of
// text holds); stops before the first other line and before the last 64
// bytes up to `end` (the general path takes those). The 8 bytes past `end`
// must be readable. Sets `count` to how many it converted and returns where
// it stopped. Reads and writes nothing else: the second core runs it too.
const char* convert_usual_text(const char* line, const char* end, float* heights, std::size_t room,
                               std::size_t& count);

// The same on the reader's unread text up to offset `limit` of its block,
// handing the lines converted out of it. Returns how many it converted.
std::size_t convert_usual_lines(LineReader& reader, float* heights, std::size_t room,
                                std::size_t limit);
inline std::size_t convert_usual_lines(LineReader& reader, float* heights, std::size_t room) {
  return convert_usual_lines(reader, heights, room, reader.end);
}
