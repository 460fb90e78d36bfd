#pragma once

// The text level of the export reader: bytes in pieces to lines, a line to its cells, a cell to
// a number. Kept apart from the header rules so that the row loop stays small and quick.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the bytes come from: a file read in pieces, or bytes already in memory.
class ByteSource
{
  public:
    virtual ~ByteSource() = default;
    // Up to capacity bytes; 0 at the end, -1 on a read error.
    virtual ptrdiff_t read(char* buffer, size_t capacity) = 0;
};

// Lines ended by LF, CRLF or a lone CR, without their ends; a UTF-8 BOM is dropped.
class LineReader
{
  public:
    explicit LineReader(std::string_view bytes);
    explicit LineReader(ByteSource& source);

    // The next line, valid until the next call; false at the end, on a read error and at a line
    // longer than kMaxExportLineBytes (see failed()).
    bool next(std::string_view& line);
    // The number of the line last given, from 1.
    [[nodiscard]] int64_t lineNumber() const { return lineNumber_; }

    enum class Failure
    {
        None,
        ReadError,
        LineTooLong,
    };
    [[nodiscard]] Failure failed() const { return failure_; }

  private:
    bool fill();

    ByteSource* source_ = nullptr;
    std::string buffer_; // the pieces read from source_
    std::string_view rest_;
    bool atEnd_ = false;
    bool started_ = false;
    int64_t lineNumber_ = 0;
    Failure failure_ = Failure::None;
};

// Cells of a line as they stand (quotes kept), the blanks around each dropped. A separator of
// ' ' splits at every run of blanks and tabs. Separators inside quotes do not split.
void splitCells(std::string_view line, char separator, std::vector<std::string_view>& cells);

// Without the blanks and tabs at either end.
[[nodiscard]] std::string_view trimBlanks(std::string_view s);

// A cell's text: quotes removed, doubled quotes made single.
[[nodiscard]] std::string cellText(std::string_view cell);

enum class CellKind
{
    Number,
    Missing, // empty, NaN, NA, null, an infinity
    Text,
};

// A cell as a number with the given decimal mark ('.' or ','; a decimal comma in a comma-separated
// file stands in quotes): no thousands separators.
[[nodiscard]] CellKind parseCell(std::string_view cell, char decimal, double& value);

// A name as the mapping and messages show it: UTF-8 (a name in the Windows code page is
// converted), no control characters, at most 120 bytes.
[[nodiscard]] std::string displayName(std::string_view raw);

// "10,000": counts in messages.
[[nodiscard]] std::string withThousands(int64_t n);

// True when the line holds nothing but blanks.
[[nodiscard]] bool isBlankLine(std::string_view line);
