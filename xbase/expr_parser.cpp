// Compiles expression text into the node tree.
//
// Precedence, loosest first:  .OR.   .AND.   .NOT. !   relations (= == <> != #
// < <= > >= $)   + -   * /   unary - +. Binary operators group to the left.
#include <algorithm>

#include "xbase/expr_functions.h"
#include "xbase/expr_lexer.h"
#include "xbase/expr_node.h"

namespace torva::xbase {

namespace detail {

namespace {

// Uppercases only the ASCII letters a-z; every other byte passes unchanged, so function names
// match without regard to case only for ASCII letters.
std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Types appear in messages as their single letter, e.g. "type mismatch: C + N".
std::string type_name(ValueType t) { return std::string(1, type_letter(t)); }

// Recursive-descent compiler with one method per precedence level, each calling the next tighter
// level for its operands. Each node's operand types are checked as the node is built, so a
// returned tree is fully typed, and any error throws ExprError with a 1-based column.
class Parser {
public:
    Parser(std::string_view text, const FieldResolver& resolver)
        : text_(text), lexer_(text), resolver_(resolver) {
        // Loads the first token so each parse method can start from tok_; a lexer error is already
        // thrown here.
        advance();
    }

    std::unique_ptr<Node> parse() {
        // Checked before parse_or so empty text gets this message rather than "unexpected end of
        // expression".
        if (tok_.kind == Tok::End) fail(tok_.column, "empty expression");
        auto root = parse_or();
        // Catches leftover input: for "A B" parsing stops after A and fails at B.
        if (tok_.kind != Tok::End) fail(tok_.column, "unexpected " + describe(tok_));
        return root;
    }

private:
    [[noreturn]] void fail(int column, std::string problem) const {
        throw ExprError(std::string(text_), column, std::move(problem));
    }

    void advance() { tok_ = lexer_.next(); }

    void expect(Tok kind, const char* what) {
        if (tok_.kind != kind) fail(tok_.column, std::string("expected ") + what + ", found " + describe(tok_));
        advance();
    }

    // Guards the recursion of the parser itself ("((((((..." and "- - - -...").
    struct Nest {
        Parser& p;
        Nest(Parser& parser, int column) : p(parser) {
            // Counts recursion of the parser itself, separately from Node::depth: "((((1))))" adds
            // no nodes for its parentheses but still recurses once per level.
            if (++p.nesting_ > kMaxDepth) p.fail(column, "expression nested too deeply");
        }
        // Also runs while an exception unwinds, so the count stays balanced on the way out.
        ~Nest() { --p.nesting_; }
    };

    std::unique_ptr<Node> make(Op op, ValueType type, int column) {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->type = type;
        n->column = column;
        // The slot gets the node's type at compile time, before any evaluation writes into it.
        n->value.type = type;
        return n;
    }

    void adopt(Node& parent, std::unique_ptr<Node> kid) {
        // Depth is checked as each kid is added, so a tree too deep to evaluate is rejected here.
        // E.g. "1+1+...+1" nests left: after k additions the root has depth k+1, so the 200th "+"
        // fails at its own column, although the parser's own nesting stays flat.
        parent.depth = std::max(parent.depth, kid->depth + 1);
        if (parent.depth > kMaxDepth) fail(parent.column, "expression nested too deeply");
        parent.kids.push_back(std::move(kid));
    }

    std::unique_ptr<Node> binary(Op op, ValueType type, int column, std::unique_ptr<Node> a,
                                 std::unique_ptr<Node> b) {
        auto n = make(op, type, column);
        adopt(*n, std::move(a));
        adopt(*n, std::move(b));
        return n;
    }

    [[noreturn]] void mismatch(const Token& op, const Node& a, const Node& b) const {
        // The operator is shown as written, e.g. "type mismatch: N .AND. C" or "D * N".
        fail(op.column, "type mismatch: " + type_name(a.type) + " " + std::string(op.text) + " " +
                            type_name(b.type));
    }

    void need_logical(const Token& op, const Node& n) const {
        if (n.type != ValueType::Logical)
            fail(op.column, std::string(op.text) + " needs a logical value, not " + type_name(n.type));
    }

    std::unique_ptr<Node> parse_or() {
        auto left = parse_and();
        // Left grouping: "A .OR. B .OR. C" becomes Or(Or(A,B),C). Both operands are parsed before
        // their types are checked, so a syntax error inside the right operand is reported first.
        while (tok_.kind == Tok::Or) {
            Token op = tok_;
            advance();
            auto right = parse_and();
            need_logical(op, *left);
            need_logical(op, *right);
            left = binary(Op::Or, ValueType::Logical, op.column, std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> parse_and() {
        auto left = parse_not();
        while (tok_.kind == Tok::And) {
            Token op = tok_;
            advance();
            auto right = parse_not();
            need_logical(op, *left);
            need_logical(op, *right);
            left = binary(Op::And, ValueType::Logical, op.column, std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> parse_not() {
        if (tok_.kind == Tok::Not) {
            Token op = tok_;
            Nest nest(*this, op.column);
            advance();
            // Recursing instead of looping lets "!!A" nest. Because the operand is parsed at
            // relation level, ".NOT. A = B" means Not(A = B).
            auto operand = parse_not();
            need_logical(op, *operand);
            auto n = make(Op::Not, ValueType::Logical, op.column);
            adopt(*n, std::move(operand));
            return n;
        }
        return parse_relation();
    }

    static bool is_relation(Tok k) {
        switch (k) {
            case Tok::Eq: case Tok::ExactEq: case Tok::Ne: case Tok::Lt: case Tok::Le:
            case Tok::Gt: case Tok::Ge: case Tok::Dollar:
                return true;
            default:
                return false;
        }
    }

    std::unique_ptr<Node> parse_relation() {
        auto left = parse_sum();
        while (is_relation(tok_.kind)) {
            Token op = tok_;
            advance();
            auto right = parse_sum();
            // Both sides must have the same type. Chains still parse, but the second relation sees
            // a logical left side: "1 < 2 < 3" fails with "type mismatch: L < N".
            if (left->type != right->type) mismatch(op, *left, *right);
            Op kind;
            switch (op.kind) {
                case Tok::Eq: kind = Op::Eq; break;
                case Tok::ExactEq: kind = Op::ExactEq; break;
                case Tok::Ne: kind = Op::Ne; break;
                case Tok::Lt: kind = Op::Lt; break;
                case Tok::Le: kind = Op::Le; break;
                case Tok::Gt: kind = Op::Gt; break;
                case Tok::Ge: kind = Op::Ge; break;
                default:
                    // Only "$" reaches here. The types already match, so checking the left side
                    // alone limits it to C $ C.
                    if (left->type != ValueType::Char) mismatch(op, *left, *right);
                    kind = Op::Contains;
                    break;
            }
            left = binary(kind, ValueType::Logical, op.column, std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> parse_sum() {
        auto left = parse_product();
        while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
            Token op = tok_;
            advance();
            auto right = parse_product();
            const ValueType a = left->type, b = right->type;
            const bool plus = op.kind == Tok::Plus;
            using VT = ValueType;
            // Chooses the node by the pair of operand types; any pair not listed fails as a
            // mismatch.
            if (a == VT::Char && b == VT::Char) {
                if (plus) {
                    // One n-ary node for a chain of "+", so that a long key
                    // is built in one pass.
                    if (left->op != Op::Concat) {
                        // For "A+B+C" the first "+" wraps A in a Concat with kids A and B, and the
                        // second "+" appends C to that node, giving one node with three kids.
                        // Parentheses make no node, so "(A+B)+C" merges the same way.
                        auto n = make(Op::Concat, VT::Char, op.column);
                        adopt(*n, std::move(left));
                        left = std::move(n);
                    }
                    adopt(*left, std::move(right));
                } else {
                    // "-" on strings stays binary, so "A-B-C" nests to the left.
                    left = binary(Op::ConcatTrim, VT::Char, op.column, std::move(left), std::move(right));
                }
            } else if (a == VT::Numeric && b == VT::Numeric) {
                left = binary(plus ? Op::Add : Op::Sub, VT::Numeric, op.column, std::move(left), std::move(right));
            } else if (a == VT::Date && b == VT::Numeric) {
                left = binary(plus ? Op::DateAdd : Op::DateSub, VT::Date, op.column, std::move(left), std::move(right));
            } else if (plus && a == VT::Numeric && b == VT::Date) {
                // Only "+" takes a number before a date; N - D falls through to the mismatch.
                left = binary(Op::DateAdd, VT::Date, op.column, std::move(left), std::move(right));
            } else if (!plus && a == VT::Date && b == VT::Date) {
                // The difference of two dates is a number.
                left = binary(Op::DateDiff, VT::Numeric, op.column, std::move(left), std::move(right));
            } else {
                mismatch(op, *left, *right);
            }
        }
        return left;
    }

    std::unique_ptr<Node> parse_product() {
        auto left = parse_unary();
        while (tok_.kind == Tok::Star || tok_.kind == Tok::Slash) {
            Token op = tok_;
            advance();
            auto right = parse_unary();
            // Only N * N and N / N are accepted; any other pair fails as a mismatch.
            if (left->type != ValueType::Numeric || right->type != ValueType::Numeric)
                mismatch(op, *left, *right);
            left = binary(op.kind == Tok::Star ? Op::Mul : Op::Div, ValueType::Numeric, op.column,
                          std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> parse_unary() {
        if (tok_.kind == Tok::Minus || tok_.kind == Tok::Plus) {
            Token op = tok_;
            Nest nest(*this, op.column);
            advance();
            // Unary operators bind tighter than "*", so "-A*B" is Mul(Neg(A), B); "--5" becomes
            // Neg(Neg(5)).
            auto operand = parse_unary();
            if (operand->type != ValueType::Numeric)
                fail(op.column, "unary " + std::string(op.text) + " needs a number, not " + type_name(operand->type));
            // Unary plus adds no node once the operand is known to be numeric.
            if (op.kind == Tok::Plus) return operand;
            auto n = make(Op::Neg, ValueType::Numeric, op.column);
            adopt(*n, std::move(operand));
            return n;
        }
        return parse_primary();
    }

    std::unique_ptr<Node> literal(Value v, int column) {
        auto n = make(Op::Literal, v.type, column);
        // Replaces the typed empty slot from make with the constant itself.
        n->value = std::move(v);
        return n;
    }

    std::unique_ptr<Node> parse_primary() {
        Token t = tok_;
        switch (t.kind) {
            case Tok::Number: advance(); return literal(Value::of_number(t.number), t.column);
            case Tok::String: advance(); return literal(Value::of_text(t.text), t.column);
            case Tok::True: advance(); return literal(Value::of_logical(true), t.column);
            case Tok::False: advance(); return literal(Value::of_logical(false), t.column);
            case Tok::LParen: {
                Nest nest(*this, t.column);
                advance();
                // Parentheses only restart precedence at the loosest level; the inner tree is
                // returned without a node of its own.
                auto inner = parse_or();
                expect(Tok::RParen, "\")\"");
                return inner;
            }
            case Tok::Name: {
                advance();
                // A name followed by "(" is a call and one followed by "->" is alias->field; a
                // bare name is a field with an empty alias.
                if (tok_.kind == Tok::LParen) return parse_call(t);
                if (tok_.kind == Tok::Arrow) {
                    advance();
                    Token field = tok_;
                    if (field.kind != Tok::Name)
                        fail(field.column, "expected a field name after \"->\", found " + describe(field));
                    advance();
                    return field_node(t.text, field);
                }
                return field_node({}, t);
            }
            default:
                // Reached for tokens that cannot start an operand, e.g. ")", "," or the end of the
                // expression.
                fail(t.column, "unexpected " + describe(t));
        }
    }

    std::unique_ptr<Node> field_node(std::string_view alias, const Token& name) {
        std::optional<FieldRef> ref = resolver_.resolve(alias, name.text);
        if (!ref) {
            std::string full = alias.empty() ? std::string(name.text)
                                             : std::string(alias) + "->" + std::string(name.text);
            // An alias token views the expression text, so its offset is a pointer difference: for
            // "CUST->NAME" the alias starts at offset 0, which is column 1.
            int column = alias.empty() ? name.column : static_cast<int>(alias.data() - text_.data()) + 1;
            fail(column, "unknown field " + full);
        }
        // The field node records the column of the field name, even when an alias precedes it.
        auto n = make(Op::Field, ref->type, name.column);
        n->field = *ref;
        return n;
    }

    std::unique_ptr<Node> parse_call(const Token& name) {
        Nest nest(*this, name.column);
        advance();  // "("
        std::vector<std::unique_ptr<Node>> args;
        std::vector<int> columns;
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                columns.push_back(tok_.column);
                // Each argument is a full expression, and its starting column is kept for argument
                // type errors. A trailing comma, as in "F(A,)", fails when parse_or meets ")".
                args.push_back(parse_or());
                if (tok_.kind != Tok::Comma) break;
                advance();
            }
        }
        expect(Tok::RParen, "\",\" or \")\"");

        const std::string upper = upper_ascii(name.text);
        bool ambiguous = false;
        const BuiltinInfo* builtin = find_builtin(upper, &ambiguous);
        std::shared_ptr<const RegisteredFunction> registered;
        // A registered name written in full wins over a built-in abbreviation.
        if (!builtin || builtin->name != upper) {
            // The registered table is consulted only when no built-in matched or the match differs
            // from the written name, so a built-in written in full never looks at registered
            // functions.
            registered = find_registered(upper);
            if (registered) builtin = nullptr;
        }
        if (!builtin && !registered) {
            // Ambiguity is reported only when no function was found either way.
            if (ambiguous) fail(name.column, "ambiguous function name " + upper);
            fail(name.column, "unknown function " + upper);
        }
        const std::string shown = builtin ? std::string(builtin->name) : registered->name;
        const int min_args = builtin ? builtin->min_args : registered->min_args;
        const int max_args = builtin ? builtin->max_args : registered->max_args;
        const int count = static_cast<int>(args.size());
        if (count < min_args || count > max_args) {
            std::string range = min_args == max_args ? std::to_string(min_args)
                                                     : std::to_string(min_args) + " to " + std::to_string(max_args);
            // Messages use the function's full name. With limits 1 and 3 and four arguments this
            // reads "F takes 1 to 3 arguments, not 4"; the plural depends only on max_args.
            fail(name.column, shown + " takes " + range + " argument" + (max_args == 1 ? "" : "s") +
                                  ", not " + std::to_string(count));
        }

        if (registered) {
            // A registered call takes its result type from the registration and gets one argument
            // slot per argument; its argument types are not checked here.
            auto n = make(Op::CallRegistered, registered->result, name.column);
            n->registered = registered;
            n->args.resize(args.size());
            for (auto& a : args) adopt(*n, std::move(a));
            return n;
        }

        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::optional<ValueType>& want = builtin->arg_types[i];
            // An empty entry in arg_types accepts an argument of any type.
            if (want && args[i]->type != *want)
                fail(columns[i], shown + " argument " + std::to_string(i + 1) + " must be " +
                                     type_name(*want) + ", not " + type_name(args[i]->type));
        }
        ValueType result = builtin->result;
        if (builtin->id == Builtin::Iif) {
            if (args[1]->type != args[2]->type)
                fail(columns[2], "IIF branches differ in type: " + type_name(args[1]->type) + " and " +
                                     type_name(args[2]->type));
            // The result type of IIF is that of its branches, so IIF(c, 1, 2) is N, while IIF(c,
            // "a", 1) fails at the third argument's column.
            result = args[1]->type;
        }
        auto n = make(Op::Call, result, name.column);
        n->builtin = builtin->id;
        // The area is stored as a number when the call is compiled, on every built-in call node.
        n->area = resolver_.current_area();
        for (auto& a : args) adopt(*n, std::move(a));
        return n;
    }

    // Token text views into this string, and field_node relies on that for alias columns.
    std::string_view text_;
    Lexer lexer_;
    const FieldResolver& resolver_;
    Token tok_;
    // Depth of Nest guards currently open; it has no part in Node::depth.
    int nesting_ = 0;
};

}  // namespace

}  // namespace detail

Expression Expression::compile(std::string_view text, const FieldResolver& resolver) {
    auto program = std::make_unique<detail::Program>();
    program->text.assign(text);
    detail::Parser parser(program->text, resolver);
    program->root = parser.parse();

    // Character keys made of fields alone are copied straight from the record.
    const detail::Node& root = *program->root;
    auto is_char_field = [](const detail::Node& n) {
        return n.op == detail::Op::Field && n.type == ValueType::Char;
    };
    // A lone character field, or a root Concat whose kids are all character fields, is recorded in
    // order: "NAME+CITY" gives fields NAME and CITY, while "NAME+TRIM(CITY)" keeps plain_fields
    // false. Because of the merging in parse_sum, "(A+B)+C" counts as plain as well.
    if (is_char_field(root)) {
        program->plain_fields = true;
        program->fields.push_back(root.field);
    } else if (root.op == detail::Op::Concat &&
               std::all_of(root.kids.begin(), root.kids.end(), [&](const auto& k) { return is_char_field(*k); })) {
        program->plain_fields = true;
        for (const auto& k : root.kids) program->fields.push_back(k->field);
    }
    return Expression(std::move(program));
}

}  // namespace torva::xbase
