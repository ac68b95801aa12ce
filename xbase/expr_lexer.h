// Tokens of the expression language (internal to the compiler).
#pragma once

#include <string>
#include <string_view>

namespace torva::xbase::detail {

enum class Tok {
    End,
    Name,       // field, alias or function name
    Number,
    String,     // "..." or '...'
    True,       // .T. .Y.
    False,      // .F. .N.
    And,        // .AND.
    Or,         // .OR.
    Not,        // .NOT. !
    Plus,
    Minus,
    Star,
    Slash,
    Eq,         // =
    ExactEq,    // ==
    Ne,         // <> != #
    Lt,
    Le,
    Gt,
    Ge,
    Dollar,     // $ (contained in)
    LParen,
    RParen,
    Comma,
    Arrow,      // ->
};

struct Token {
    Tok kind = Tok::End;
    int column = 1;          // 1-based byte position in the expression
    std::string_view text;   // as written (a String without its quotes)
    double number = 0.0;     // Number
};

// Splits an expression into tokens one at a time. Throws ExprError on a
// character or word the language does not have.
class Lexer {
public:
    explicit Lexer(std::string_view source) : src_(source) {}
    Token next();

private:
    [[noreturn]] void fail(std::size_t pos, std::string problem) const;
    std::string_view src_;
    std::size_t pos_ = 0;
};

// Printable form of a token for messages: "end of expression", "\")\"", ...
std::string describe(const Token& token);

}  // namespace torva::xbase::detail
