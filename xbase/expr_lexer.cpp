/*
 * Turns expression text into tokens, one per call to next(). next() skips spaces and tabs, records
 * the token's 1-based column, and reads a name, a number, a quoted string, a dotted word such as
 * .AND. or .T., or an operator symbol. Text it cannot read throws an ExprError through fail, at
 * the column where the token began. describe() words a token for error messages.
 */
#include "xbase/expr_lexer.h"

#include "xbase/expr.h"

namespace torva::xbase::detail {

namespace {

// Only ASCII letters and the underscore start a name; other bytes fall through to the
// unexpected-character error.
bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The listed words are upper case and the written text is upper-cased as it is compared, so
// ".and." and ".t." match.
bool same_word(std::string_view written, std::string_view word) {
    if (written.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (upper(written[i]) != word[i]) return false;
    return true;
}

}  // namespace

// Converts the 0-based position to the 1-based column that ExprError reports.
void Lexer::fail(std::size_t pos, std::string problem) const {
    throw ExprError(std::string(src_), static_cast<int>(pos) + 1, std::move(problem));
}

Token Lexer::next() {
    while (pos_ < src_.size() && (src_[pos_] == ' ' || src_[pos_] == '\t')) ++pos_;
    Token t;
    // At the end of the text, the End token's column is one past the last character.
    t.column = static_cast<int>(pos_) + 1;
    if (pos_ >= src_.size()) {
        t.kind = Tok::End;
        return t;
    }
    const std::size_t start = pos_;
    const char c = src_[pos_];
    auto take = [&](Tok kind, std::size_t length) {
        t.kind = kind;
        t.text = src_.substr(start, length);
        pos_ = start + length;
        return t;
    };
    // Yields '\0' past the end, so lookahead never reads outside the text.
    auto at = [&](std::size_t i) { return i < src_.size() ? src_[i] : '\0'; };

    if (is_name_start(c)) {
        std::size_t end = pos_;
        while (end < src_.size() && is_name_char(src_[end])) ++end;
        return take(Tok::Name, end - pos_);
    }
    // A number may start with a point when a digit follows, as in ".5".
    if (is_digit(c) || (c == '.' && is_digit(at(pos_ + 1)))) {
        std::size_t end = pos_;
        while (is_digit(at(end))) ++end;
        // A point belongs to the number only when a digit follows, so that
        // "1.AND.X" reads as 1 .AND. X.
        if (at(end) == '.' && is_digit(at(end + 1))) {
            ++end;
            while (is_digit(at(end))) ++end;
        }
        t = take(Tok::Number, end - start);
        t.number = decode_numeric(t.text);
        return t;
    }
    // Either quote may delimit a string, with no escapes, so the other quote can appear inside.
    // The token text leaves out the quotes, and an unterminated string is reported at its opening
    // quote.
    if (c == '"' || c == '\'') {
        std::size_t close = src_.find(c, pos_ + 1);
        if (close == std::string_view::npos) fail(start, "unterminated string");
        t.kind = Tok::String;
        t.text = src_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        return t;
    }
    if (c == '.') {
        std::size_t end = pos_ + 1;
        while (end < src_.size() && is_name_start(src_[end])) ++end;
        // Letters between two points form a word: ".XYZ." is an unknown word, while ".X" with no
        // closing point is an unexpected point.
        if (end > pos_ + 1 && at(end) == '.') {
            std::string_view word = src_.substr(pos_ + 1, end - pos_ - 1);
            struct W {
                std::string_view word;
                Tok kind;
            };
            static constexpr W kWords[] = {{"T", Tok::True},  {"Y", Tok::True}, {"F", Tok::False},
                                           {"N", Tok::False}, {"AND", Tok::And}, {"OR", Tok::Or},
                                           {"NOT", Tok::Not}};
            for (const W& w : kWords)
                if (same_word(word, w.word)) return take(w.kind, end + 1 - start);
            fail(start, "unknown word \"" + std::string(src_.substr(start, end + 1 - start)) + "\"");
        }
        fail(start, "unexpected \".\"");
    }
    switch (c) {
        case '+': return take(Tok::Plus, 1);
        // -> is the arrow of ALIAS->FIELD.
        case '-': return at(pos_ + 1) == '>' ? take(Tok::Arrow, 2) : take(Tok::Minus, 1);
        case '*': return take(Tok::Star, 1);
        case '/': return take(Tok::Slash, 1);
        case '=': return at(pos_ + 1) == '=' ? take(Tok::ExactEq, 2) : take(Tok::Eq, 1);
        case '<':
            if (at(pos_ + 1) == '=') return take(Tok::Le, 2);
            if (at(pos_ + 1) == '>') return take(Tok::Ne, 2);
            return take(Tok::Lt, 1);
        case '>': return at(pos_ + 1) == '=' ? take(Tok::Ge, 2) : take(Tok::Gt, 1);
        case '!': return at(pos_ + 1) == '=' ? take(Tok::Ne, 2) : take(Tok::Not, 1);
        // Like <> and !=, # means not equal.
        case '#': return take(Tok::Ne, 1);
        case '$': return take(Tok::Dollar, 1);
        case '(': return take(Tok::LParen, 1);
        case ')': return take(Tok::RParen, 1);
        case ',': return take(Tok::Comma, 1);
        default: break;
    }
    // Printable ASCII is shown as itself, and any other byte as two hex digits.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F) fail(start, std::string("unexpected character \"") + c + "\"");
    static const char kHex[] = "0123456789ABCDEF";
    fail(start, std::string("unexpected byte 0x") + kHex[u >> 4] + kHex[u & 15]);
}

// Words a token for messages: strings are labelled as strings, and other tokens are quoted as
// written.
std::string describe(const Token& token) {
    if (token.kind == Tok::End) return "end of expression";
    std::string s = token.kind == Tok::String ? "string \"" : "\"";
    s.append(token.text);
    s.push_back('"');
    return s;
}

}  // namespace torva::xbase::detail
