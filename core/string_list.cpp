/*
 * Keeps a vector of Item records, each a line of text plus an unowned object pointer, and
 * CheckIndex guards every indexed access. All comparisons go through CompareStrings, so the case
 * setting governs searching, sorting and name lookup alike. While Sorted is set, insertion goes
 * through Find to choose its place and positional writes are refused. The Text and CommaText
 * setters rebuild the list through Add.
 */
#include "core/string_list.h"

#include <algorithm>

#include "core/exceptions.h"
#include "core/text.h"

namespace pogoda {

// allowEnd admits index == Count(), the extra slot an insert may target; with Count() 3 the limit
// is 3 instead of 2, and on an empty list every index fails unless allowEnd is set.
void TStringList::CheckIndex(int index, bool allowEnd) const {
    const int limit = allowEnd ? Count() : Count() - 1;
    if (index < 0 || index > limit) throw EListError(Format(messages::kListIndexError, index));
}

const std::string& TStringList::Strings(int index) const {
    CheckIndex(index);
    return m_items[static_cast<size_t>(index)].text;
}

void TStringList::SetStrings(int index, std::string value) {
    // A positional write could break the sort order, so a sorted list refuses it before the index
    // is checked.
    if (m_sorted) throw EListError(messages::kSortedListError);
    CheckIndex(index);
    m_items[static_cast<size_t>(index)].text = std::move(value);
}

TObject* TStringList::Objects(int index) const {
    CheckIndex(index);
    return m_items[static_cast<size_t>(index)].object;
}

void TStringList::SetObjects(int index, TObject* object) {
    CheckIndex(index);
    m_items[static_cast<size_t>(index)].object = object;
}

int TStringList::AddObject(std::string s, TObject* object) {
    int index = Count();
    // An unsorted list appends at Count(); a sorted one takes the slot Find reports, which is
    // where the string belongs whether or not it was found.
    if (m_sorted && Find(s, index)) {
        // dupIgnore returns the existing match's index and adds nothing; dupAccept falls through
        // and inserts next to the equal entries.
        if (m_duplicates == dupIgnore) return index;
        if (m_duplicates == dupError) throw EListError(messages::kDuplicateString);
    }
    m_items.insert(m_items.begin() + index, Item{std::move(s), object});
    return index;
}

void TStringList::InsertObject(int index, std::string s, TObject* object) {
    if (m_sorted) throw EListError(messages::kSortedListError);
    CheckIndex(index, true);
    m_items.insert(m_items.begin() + index, Item{std::move(s), object});
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
}

void TStringList::Clear() { m_items.clear(); }

void TStringList::Exchange(int a, int b) {
    // Both indices are checked before the swap, so a bad second index leaves the list untouched.
    CheckIndex(a);
    CheckIndex(b);
    std::swap(m_items[static_cast<size_t>(a)], m_items[static_cast<size_t>(b)]);
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
    return m_caseSensitive ? CompareStr(a, b) : AnsiCompareText(a, b);
}

int TStringList::IndexOf(std::string_view s) const {
    // A sorted list is searched by Find; otherwise a linear scan returns the first match.
    if (m_sorted) {
        int index;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i) {
        if (CompareStrings(m_items[static_cast<size_t>(i)].text, s) == 0) return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i) {
        // Matches by pointer identity, so a null object finds the first entry that has none.
        if (m_items[static_cast<size_t>(i)].object == object) return i;
    }
    return -1;
}

bool TStringList::Find(std::string_view s, int& index) const {
    // With dupAccept a match keeps narrowing leftwards, so index lands on the first equal entry;
    // otherwise low is pinned to the match, which ends the loop at once. For ["b","b","c"] and
    // "b", dupAccept probes 1 then 0 and returns 0, while dupIgnore stops at 1.
    bool found = false;
    int low = 0, high = Count() - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = CompareStrings(m_items[static_cast<size_t>(mid)].text, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (m_duplicates != dupAccept) low = mid;
            }
        }
    }
    index = low;
    return found;
}

std::string TStringList::Names(int index) const {
    const std::string& s = Strings(index);
    // Only the first '=' splits, so "a=b=c" has name "a" and value "b=c"; a line without '='
    // yields an empty name and an empty value.
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
    const std::string& s = Strings(index);
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
    // Scans linearly even on a sorted list, comparing only the part before the first '='; lines
    // without '=' never match.
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = m_items[static_cast<size_t>(i)].text;
        const size_t eq = s.find('=');
        if (eq != std::string::npos &&
            CompareStrings(std::string_view(s).substr(0, eq), name) == 0) {
            return i;
        }
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, std::string_view value) {
    int i = IndexOfName(name);
    // An empty value removes the entry instead of storing "name="; removing an absent name does
    // nothing.
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (i < 0) {
        Add(std::move(line));
    } else {
        // Writes m_items directly, so replacing works on a sorted list where SetStrings would
        // throw.
        m_items[static_cast<size_t>(i)].text = std::move(line);
    }
}

// Every line, the last included, is followed by CR LF; an empty list gives an empty string.
std::string TStringList::Text() const {
    std::string r;
    for (const Item& item : m_items) {
        r += item.text;
        r += "\r\n";
    }
    return r;
}

void TStringList::SetText(std::string_view text) {
    Clear();
    size_t i = 0;
    // A CR LF pair counts as one break and a final break adds no line: "a\r\n\r\nb" gives "a", "",
    // "b".
    while (i < text.size()) {
        const size_t start = i;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
        Add(std::string(text.substr(start, i - start)));
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
    }
}

namespace {

// Control characters and space count, but NUL does not; SetCommaText steps over it separately.
bool IsCommaBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string TStringList::CommaText() const {
    // A single empty item is written as two quotes, since writing nothing would read back as an
    // empty list.
    if (Count() == 1 && m_items[0].text.empty()) return "\"\"";
    std::string r;
    bool first = true;
    for (const Item& item : m_items) {
        const std::string& s = item.text;
        // Items holding a blank, quote or comma are quoted so SetCommaText reads them back whole;
        // an empty item among others writes nothing, so ["", "a"] becomes ",a".
        const bool quote = std::any_of(s.begin(), s.end(), [](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',';
        });
        if (!first) r += ',';
        first = false;
        if (quote) {
            r += '"';
            for (char c : s) {
                if (c == '"') r += '"';
                r += c;
            }
            r += '"';
        } else {
            r += s;
        }
    }
    return r;
}

void TStringList::SetCommaText(std::string_view text) {
    Clear();
    size_t p = 0;
    const size_t n = text.size();
    while (p < n && IsCommaBlank(text[p])) ++p;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            // Without a closing quote the rest of the text becomes the item.
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const size_t start = p;
            while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') ++p;
            item.assign(text.substr(start, p - start));
            if (p < n && text[p] == '\0') ++p;  // a NUL is neither text nor separator
        }
        Add(std::move(item));
        while (p < n && IsCommaBlank(text[p])) ++p;
        if (p < n && text[p] == ',') {
            // Only a comma that is the very last character adds a trailing empty item: "a," gives
            // "a", "" but "a, " gives just "a".
            if (p + 1 == n) Add(std::string());
            do {
                ++p;
            } while (p < n && IsCommaBlank(text[p]));
        }
    }
}

void TStringList::SetSorted(bool value) {
    // Sorting happens only on the switch to sorted; clearing the flag leaves the current order as
    // it is.
    if (value && !m_sorted) {
        m_sorted = true;
        Sort();
    }
    m_sorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (value == m_caseSensitive) return;
    m_caseSensitive = value;
    // The comparison has changed, so a sorted list is re-sorted to keep Find correct.
    if (m_sorted) Sort();
}

void TStringList::Sort() {
    // Stable, so entries equal under the current comparison keep their relative order; duplicates
    // are kept whatever the Duplicates setting.
    std::stable_sort(m_items.begin(), m_items.end(), [this](const Item& a, const Item& b) {
        return CompareStrings(a.text, b.text) < 0;
    });
}

void TStringList::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TStringList*>(source)) {
        if (other == this) return;
        // Copies lines and object pointers but keeps this list's own Sorted, CaseSensitive and
        // Duplicates settings, re-sorting under them.
        m_items = other->m_items;
        if (m_sorted) Sort();
        return;
    }
    TPersistent::Assign(source);
}

}  // namespace pogoda
