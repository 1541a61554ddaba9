// A table's stored definition read as data (see Definition.h): split into tokens as SQLite splits
// SQL (words, quoted names, strings, numbers, blobs, punctuation; comments and spaces dropped), up
// to the end of its first statement, then its first parenthesised list read.
#include "kestrum/opening/Definition.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

#include "kestrum/opening/Names.h"

namespace kestrum_opening {

namespace {

struct Token {
    enum Kind { Word, Name, String, Number, BlobLiteral, Punct } kind;
    std::string text;         // names and strings without their quotes; words as written
    size_t from = 0, to = 0;  // where it stands in the text, quotes included
    // (SQL's words are told apart as names are)
    bool Is(const char* word) const { return kind == Word && SameName(text, word); }
    bool IsPunct(char c) const { return kind == Punct && text.size() == 1 && text[0] == c; }
};

bool IsWordByte(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// The text from `at`, after the opening quote, up to the closing one (doubled, it stands for
// itself); `at` is left after it. A quote never closed takes the rest.
std::string Quoted(const std::string& sql, size_t& at, char close, bool doubles) {
    std::string text;
    while (at < sql.size()) {
        const char c = sql[at++];
        if (c != close) {
            text += c;
        } else if (doubles && at < sql.size() && sql[at] == close) {
            text += c;
            ++at;
        } else {
            return text;
        }
    }
    return text;
}

// The tokens of sql up to the end of its first statement.
std::vector<Token> Tokens(const std::string& sql) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < sql.size()) {
        const unsigned char c = static_cast<unsigned char>(sql[at]);
        const char next = at + 1 < sql.size() ? sql[at + 1] : '\0';
        const size_t start = at, made = tokens.size();
        if (std::isspace(c)) {
            ++at;
        } else if (c == '-' && next == '-') {
            at = sql.find('\n', at);
            if (at == std::string::npos) break;
        } else if (c == '/' && next == '*') {
            at = sql.find("*/", at + 2);
            if (at == std::string::npos) break;
            at += 2;
        } else if (c == ';' || c == '\0') {
            break;  // (SQLite reads a stored definition up to a NUL byte)
        } else if (c == '\'') {
            ++at;
            tokens.push_back({Token::String, Quoted(sql, at, '\'', true)});
        } else if (c == '"' || c == '`') {
            ++at;
            tokens.push_back({Token::Name, Quoted(sql, at, char(c), true)});
        } else if (c == '[') {
            ++at;
            tokens.push_back({Token::Name, Quoted(sql, at, ']', false)});
        } else if ((c == 'x' || c == 'X') && next == '\'') {
            at += 2;
            tokens.push_back({Token::BlobLiteral, Quoted(sql, at, '\'', false)});
        } else if (std::isdigit(c) || (c == '.' && std::isdigit(static_cast<unsigned char>(next)))) {
            const size_t from = at;
            while (at < sql.size()) {
                const char d = sql[at];
                const bool exponentSign = (d == '+' || d == '-') && (sql[at - 1] == 'e' || sql[at - 1] == 'E');
                if (!IsWordByte(static_cast<unsigned char>(d)) && d != '.' && !exponentSign) break;
                ++at;
            }
            tokens.push_back({Token::Number, sql.substr(from, at - from)});
        } else if (IsWordByte(c)) {
            const size_t from = at;
            while (at < sql.size() && IsWordByte(static_cast<unsigned char>(sql[at]))) ++at;
            tokens.push_back({Token::Word, sql.substr(from, at - from)});
        } else {
            tokens.push_back({Token::Punct, std::string(1, char(c))});
            ++at;
        }
        if (tokens.size() > made) {
            tokens.back().from = start;
            tokens.back().to = at;
        }
    }
    return tokens;
}

// A numeric literal's value; NULL when it is none.
Literal NumberLiteral(const std::string& text, bool negative) {
    Literal v;
    const char* begin = text.data();
    const char* end = begin + text.size();
    long long integer = 0;
    auto whole = std::from_chars(begin, end, integer);
    if (whole.ec == std::errc() && whole.ptr == end) {
        v.kind = Field::Integer;
        v.integer = negative ? -integer : integer;
        return v;
    }
    double real = 0;
    auto fraction = std::from_chars(begin, end, real);
    if (fraction.ec == std::errc() && fraction.ptr == end) {
        v.kind = Field::Real;
        v.real = negative ? -real : real;
    }
    return v;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The literal starting at tokens[i] (a default); NULL for an expression or a name.
Literal LiteralAt(const std::vector<Token>& tokens, size_t i, size_t end) {
    Literal v;
    if (i >= end) return v;
    const Token& t = tokens[i];
    if ((t.IsPunct('-') || t.IsPunct('+')) && i + 1 < end && tokens[i + 1].kind == Token::Number)
        return NumberLiteral(tokens[i + 1].text, t.IsPunct('-'));
    if (t.kind == Token::Number) return NumberLiteral(t.text, false);
    if (t.kind == Token::String) {
        v.kind = Field::Text;
        v.bytes = t.text;
    } else if (t.kind == Token::BlobLiteral && t.text.size() % 2 == 0) {
        v.kind = Field::Blob;
        for (size_t k = 0; k < t.text.size(); k += 2) {
            const int hi = HexDigit(t.text[k]), lo = HexDigit(t.text[k + 1]);
            if (hi < 0 || lo < 0) return Literal();
            v.bytes += char(hi * 16 + lo);
        }
    } else if (t.Is("TRUE") || t.Is("FALSE")) {
        v.kind = Field::Integer;
        v.integer = t.Is("TRUE") ? 1 : 0;
    }
    return v;
}

// Words that begin a constraint of a column, ending its declared type. (GENERATED and ALWAYS are
// read as words of the type, as SQLite reads them; see TypeIsInteger.)
bool BeginsConstraint(const Token& t) {
    for (const char* w : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT", "COLLATE", "REFERENCES",
                          "DEFERRABLE", "AS"})
        if (t.Is(w)) return true;
    return false;
}

bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`' || c == '['; }

bool EndsWithWord(const std::string& text, const char* word) {
    const size_t n = std::strlen(word);
    return text.size() >= n && SameName(std::string_view(text).substr(text.size() - n), word);
}

void DropTrailingSpace(std::string& text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
}

// Whether SQLite reads a declared type as INTEGER, the type of a key that is the rows' id; type
// is the declaration as written, from its first word to its last, sizes included. SQLite's
// grammar reads "GENERATED ALWAYS" before AS as words of the type, and takes them off again:
// "ALWAYS" at the end of a text of 16 bytes or more, then "GENERATED" before it. A text quoted
// whole, with no other quote inside, is then unquoted; the type is INTEGER when exactly that
// remains.
bool TypeIsInteger(std::string type) {
    if (type.size() >= 16 && EndsWithWord(type, "ALWAYS")) {
        type.resize(type.size() - 6);
        DropTrailingSpace(type);
        if (EndsWithWord(type, "GENERATED")) {
            type.resize(type.size() - 9);
            DropTrailingSpace(type);
        }
    }
    if (type.size() >= 2 && IsQuote(type[0]) &&
        std::none_of(type.begin() + 1, type.end() - 1, [](char c) { return IsQuote(c); }))
        type = type.substr(1, type.size() - 2);
    return SameName(type, "INTEGER");
}

bool IsNameToken(const Token& t) { return t.kind == Token::Word || t.kind == Token::Name || t.kind == Token::String; }

// The index after the parenthesised group that opens at tokens[i].
size_t AfterGroup(const std::vector<Token>& tokens, size_t i, size_t end) {
    int depth = 0;
    for (; i < end; ++i) {
        if (tokens[i].IsPunct('(')) ++depth;
        if (tokens[i].IsPunct(')') && --depth == 0) return i + 1;
    }
    return end;
}

// Reads the column defined by tokens[from, end); false when it names none. checked is set when it
// declares a CHECK.
bool ReadColumn(const std::string& sql, const std::vector<Token>& tokens, size_t from, size_t end,
                DeclaredColumn& column, bool& key, bool& descending, bool& checked) {
    if (from >= end || !IsNameToken(tokens[from])) return false;
    column.name = tokens[from].text;
    size_t i = from + 1;
    for (; i < end && IsNameToken(tokens[i]) && !BeginsConstraint(tokens[i]); ++i)
        column.type += (column.type.empty() ? "" : " ") + tokens[i].text;
    if (i > from + 1) {
        // The type as written, its sizes included.
        const size_t last = i < end && tokens[i].IsPunct('(') ? AfterGroup(tokens, i, end) - 1 : i - 1;
        column.typeInteger = TypeIsInteger(sql.substr(tokens[from + 1].from, tokens[last].to - tokens[from + 1].from));
    }
    while (i < end) {
        const Token& t = tokens[i];
        if (t.IsPunct('(')) {
            i = AfterGroup(tokens, i, end);
            continue;
        }
        if (t.Is("AS")) {
            column.generated = DeclaredColumn::Generated::Virtual;
        } else if (t.Is("STORED") && column.generated != DeclaredColumn::Generated::No) {
            column.generated = DeclaredColumn::Generated::Stored;
        } else if (t.Is("CHECK")) {
            checked = true;
        } else if (t.Is("PRIMARY")) {
            key = true;
            if (i + 2 < end && tokens[i + 1].Is("KEY")) descending = tokens[i + 2].Is("DESC");
        } else if (t.Is("DEFAULT")) {
            column.defaultValue = LiteralAt(tokens, i + 1, end);
        }
        ++i;
    }
    return true;
}

// The columns of a table constraint's PRIMARY KEY list in tokens[from, end), or none.
std::vector<std::string> KeyColumns(const std::vector<Token>& tokens, size_t from, size_t end) {
    std::vector<std::string> names;
    size_t i = from;
    while (i + 2 < end && !(tokens[i].Is("PRIMARY") && tokens[i + 1].Is("KEY") && tokens[i + 2].IsPunct('('))) ++i;
    if (i + 2 >= end) return names;
    const size_t close = AfterGroup(tokens, i + 2, end) - 1;
    bool expectName = true;
    for (size_t k = i + 3; k < close; ++k) {
        if (tokens[k].IsPunct(',')) {
            expectName = true;
        } else if (expectName && IsNameToken(tokens[k])) {
            names.push_back(tokens[k].text);
            expectName = false;
        }
    }
    return names;
}

}  // namespace

bool ReadTableDefinition(const std::string& sql, DeclaredTable& table) {
    table = DeclaredTable();
    const std::vector<Token> tokens = Tokens(sql);
    size_t i = 0;
    if (tokens.empty() || !tokens[i++].Is("CREATE")) return false;
    while (i < tokens.size() && (tokens[i].Is("TEMP") || tokens[i].Is("TEMPORARY"))) ++i;
    table.virtualTable = i < tokens.size() && tokens[i].Is("VIRTUAL");
    if (i >= tokens.size() || !tokens[i++].Is("TABLE")) return false;
    for (; i < tokens.size() && !tokens[i].IsPunct('('); ++i)
        if (tokens[i].Is("AS")) return false;
    if (i >= tokens.size()) return false;
    const size_t listEnd = AfterGroup(tokens, i, tokens.size());
    if (listEnd > tokens.size() || !tokens[listEnd - 1].IsPunct(')')) return false;  // cut short

    std::string keyColumn;  // the one column of a key declared after the columns
    int keys = 0;
    std::vector<bool> descending;
    std::vector<bool> keyed;
    size_t from = i + 1;
    int depth = 0;
    for (size_t k = from; k < listEnd; ++k) {
        const Token& t = tokens[k];
        if (t.IsPunct('(')) ++depth;
        const bool last = k == listEnd - 1;
        if (t.IsPunct(')') && !last) --depth;
        if (!(last || (depth == 0 && t.IsPunct(',')))) continue;
        const Token& first = tokens[from < k ? from : k];
        if (first.Is("CONSTRAINT") || first.Is("PRIMARY") || first.Is("UNIQUE") || first.Is("CHECK") ||
            first.Is("FOREIGN")) {
            for (size_t c = from; c < k; ++c) table.checked = table.checked || tokens[c].Is("CHECK");
            const std::vector<std::string> names = KeyColumns(tokens, from, k);
            if (!names.empty()) {
                keys += int(names.size());
                if (names.size() == 1) keyColumn = names[0];
            }
        } else {
            DeclaredColumn column;
            bool key = false, desc = false;
            if (!ReadColumn(sql, tokens, from, k, column, key, desc, table.checked)) return false;
            table.columns.push_back(column);
            keyed.push_back(key);
            descending.push_back(desc);
            if (key) ++keys;
        }
        from = k + 1;
    }
    if (table.columns.empty()) return false;
    for (size_t k = listEnd; k + 1 < tokens.size(); ++k)
        if (tokens[k].Is("WITHOUT") && tokens[k + 1].Is("ROWID")) table.withoutRowid = true;
    if (keys != 1 || table.withoutRowid) return true;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        DeclaredColumn& column = table.columns[c];
        const bool key = keyed[c] ? !descending[c] : SameName(column.name, keyColumn);
        column.rowidAlias = key && column.typeInteger;
    }
    return true;
}

}  // namespace kestrum_opening
