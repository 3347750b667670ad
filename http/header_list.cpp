/*
 * Holds HTTP header lines as a string list and gives access to them by name. NameAt and ValueAt
 * parse one "Name: value" line, and when unfolding, ValueAt also joins the continuation lines that
 * follow it. SetHeader replaces or removes the first header of a name. When folding, it rewraps
 * the new line through FoldText and WrapLine into a head line plus continuation lines. Lookups
 * scan the lines in order and compare names ignoring case.
 */
#include "http/header_list.h"

#include "core/text.h"
#include "http/code_page.h"
#include "http/text_helpers.h"

namespace pogoda {

namespace {

bool IsContinuation(const std::string& line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

}  // namespace

std::string TNetHeaderList::NameAt(int index) const {
    const std::string line = m_caseSensitiveNames ? Strings(index) : AnsiUpperCase(Strings(index));
    // Only the trimmed separator, ":" by default, is searched for. The position is 1-based with 0
    // for not found, so "Host: x" gives 5 and the name "Host".
    const size_t colon = SubstringPos(TrimRight(m_separator), line);
    return colon == 0 ? std::string() : line.substr(0, colon - 1);
}

std::string TNetHeaderList::ValueAt(int index) const {
    if (index < 0 || index >= Count()) return {};
    const std::string& line = Strings(index);
    const size_t nameLength = NameAt(index).size();
    // Skipping the name and the colon, "Host: x" gives substr(5) = " x", which trims to "x".
    std::string value = Trim(nameLength + 1 < line.size() ? line.substr(nameLength + 1) : "");
    if (!m_unfoldOnRead) return value;
    // Blank pieces vanish and the rest are joined by one space each.
    for (int next = index + 1; next < Count() && IsContinuation(Strings(next)); ++next) {
        const std::string piece = Trim(Strings(next));
        if (piece.empty()) continue;
        if (!value.empty()) value += ' ';
        value += piece;
    }
    return value;
}

int TNetHeaderList::IndexOfHeader(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        // The first matching line wins; -1 means no line has that name.
        if (AnsiSameText(NameAt(i), name)) return i;
    }
    return -1;
}

std::string TNetHeaderList::GetHeader(std::string_view name) const {
    // An absent name gives -1, which ValueAt turns into an empty string.
    return ValueAt(IndexOfHeader(name));
}

void TNetHeaderList::SetHeader(std::string_view name, std::string_view value) {
    int index = IndexOfHeader(name);
    if (value.empty()) {
        if (index < 0) return;
        // The continuation lines go first so that index still points at the head line when it is
        // deleted.
        if (m_foldOnWrite) RemoveContinuations(index);
        Delete(index);
        return;
    }
    // A new header gets an empty placeholder line at the end, which the new text then overwrites.
    if (index < 0) index = Add("");
    std::string line = std::string(name) + m_separator + std::string(value);
    if (m_foldOnWrite) {
        // Old continuation lines are removed first, or they would stay attached to the new value.
        RemoveContinuations(index);
        FoldInto(line, index);
    } else {
        SetStrings(index, std::move(line));
    }
}

void TNetHeaderList::ExtractAll(std::string_view name, TStringList* destination) const {
    // A null destination is ignored; the destination is appended to and not cleared.
    if (destination == nullptr) return;
    for (int i = 0; i < Count(); ++i) {
        if (AnsiSameText(NameAt(i), name)) destination->Add(ValueAt(i));
    }
}

std::unique_ptr<TStringList> TNetHeaderList::FoldText(const std::string& line) const {
    auto pieces = std::make_unique<TStringList>();
    // Each wrap point gets CRLF plus a space, so every piece after the first starts with a blank
    // and reads as a continuation line.
    std::string wrapped = WrapLine(line, "\r\n ", "\t ,", m_foldWidth);
    do {
        std::string piece = TrimRight(TakeToken(wrapped, "\r\n"));
        // A piece of blanks alone would become an empty line, which ends a header block.
        if (!piece.empty() || pieces->Count() == 0) pieces->Add(std::move(piece));
    } while (!wrapped.empty());
    // Holds at least one line, even for an empty input, which FoldInto relies on.
    return pieces;
}

void TNetHeaderList::FoldInto(const std::string& line, int index) {
    const std::unique_ptr<TStringList> pieces = FoldText(line);
    const int last = pieces->Count() - 1;
    // The pieces go in before the old line, which then takes the last piece. With three pieces at
    // index 5, inserts land at 5 and 6, and the old line moves to 7 and becomes the third piece.
    for (int i = 0; i < last; ++i) Insert(index + i, pieces->Strings(i));
    SetStrings(index + last, pieces->Strings(last));
}

// Stops at the first line that does not start with a blank, so the next header stays.
void TNetHeaderList::RemoveContinuations(int index) {
    while (index + 1 < Count() && IsContinuation(Strings(index + 1))) Delete(index + 1);
}

std::string WrapLine(const std::string& line, std::string_view breakStr,
                     std::string_view breakChars, int32_t maxCol) {
    const TLeadByteTable& leads = AnsiLeadBytes();
    const auto isBreakChar = [&](char c) { return breakChars.find(c) != std::string_view::npos; };
    const size_t length = line.size();
    std::string result;
    // Positions and columns are 1-based, as the scan was first written.
    size_t pos = 1, linePos = 1, breakPos = 0;
    int64_t col = 1;
    bool inQuote = false;
    bool existingBreak = false;
    while (pos <= length) {
        const char ch = line[pos - 1];
        // A lead byte and its trailing byte are consumed together and count as two columns, so no
        // break falls between them.
        if (leads.IsLead(ch)) {
            ++pos;
            ++col;
        } else if (!breakStr.empty() && ch == breakStr.front()) {
            if (!inQuote) {
                // A breakStr already in the text, compared ignoring case, is stepped over whole
                // and forces a break after it without adding another.
                existingBreak = AnsiSameText(std::string_view(line).substr(pos - 1, breakStr.size()),
                                             breakStr);
                if (existingBreak) {
                    pos += breakStr.size() - 1;
                    breakPos = pos;
                }
            }
        } else if (isBreakChar(ch)) {
            // A break char marks a break right after itself; the last one seen before the column
            // passes maxCol is used.
            if (!inQuote) breakPos = pos;
        } else if (ch == '"') {
            inQuote = !inQuote;
        }
        ++pos;
        ++col;
        // With breakChars ",", maxCol 4 and breakStr "\r\n ", the line "aa,bbb" breaks after the
        // comma when the first "b" pushes the column to 5, giving "aa,\r\n bbb".
        if (!inQuote && (existingBreak || (col > maxCol && breakPos > linePos))) {
            // The new line already holds the characters after the break, so the column restarts at
            // their count.
            col = static_cast<int64_t>(pos - breakPos);
            result.append(line, linePos - 1, breakPos - linePos + 1);
            if (ch != '"') {
                // Break chars and line ends right after a break are passed over without becoming
                // break points. Copying restarts at breakPos + 1, so they still go out at the head
                // of the next piece.
                while (pos <= length &&
                       (isBreakChar(line[pos - 1]) || line[pos - 1] == '\r' || line[pos - 1] == '\n')) {
                    ++pos;
                }
            }
            if (!existingBreak && pos < length) result.append(breakStr);
            linePos = breakPos + 1;
            existingBreak = false;
        }
    }
    // The tail after the last break is appended as it is.
    if (linePos <= length) result.append(line, linePos - 1);
    return result;
}

}  // namespace pogoda
