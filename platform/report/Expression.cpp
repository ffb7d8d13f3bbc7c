/*
 * Evaluates the small expression language used in report texts. Expr::parse runs the Lexer and
 * then a recursive-descent Parser to turn text into a tree. bind asks a Binder to resolve field,
 * variable and aggregate references into fields stored on the nodes. eval then walks the tree
 * against an EvalContext, producing Values that hold null, bool, whole numbers, exact decimals,
 * text, date-times or bytes. parseFormat and formatValue turn values into printed text, and
 * TextExpr splits a text with bracketed expressions and colon-separated formats into segments, so
 * the order of calls is parse, bind, then eval.
 */
#include "Expression.h"

#include "Barcode.h"

#include "db/Rows.h"

#include <QLocale>

namespace hv::report {

// ---------------------------------------------------------------------------------------------
// Values

Value Value::fromVariant(const QVariant& v)
{
    // NULL and invalid variants both become the null Value.
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Value(v.toLongLong());
    // Binary floating point becomes an exact decimal here, so later arithmetic on it runs on
    // hv::Money rather than on doubles.
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(hv::Money::fromDouble(v.toDouble()));
    case QMetaType::QString:
        return Value(v.toString());
    case QMetaType::QDateTime:
        return Value(v.toDateTime());
    case QMetaType::QDate:
        // A date alone becomes the start of that day, which toText then prints without a time.
        return Value(v.toDate().startOfDay());
    case QMetaType::QByteArray:
        return Value(v.toByteArray());
    default:
        break;
    }
    // hv::Money has no fixed QMetaType enumerator, so it is checked after the switch. Any other
    // type falls back to its string form.
    if (v.metaType() == QMetaType::fromType<hv::Money>())
        return Value(v.value<hv::Money>());
    return Value(v.toString());
}

bool Value::truthy() const
{
    switch (type()) {
    case Type::Null: return false;
    case Type::Bool: return std::get<bool>(v_);
    case Type::Int: return std::get<qint64>(v_) != 0;
    case Type::Decimal: return !std::get<hv::Money>(v_).isZero();
    // Text is false when it is blank or when, after trimming, it equals one of the words below in
    // any case. So " no " and "f" are false, while "yes" and "2" are true.
    case Type::Text: {
        const QString t = std::get<QString>(v_).trimmed();
        if (t.isEmpty())
            return false;
        for (const char* no : {"0", "F", "FALSE", "N", "NO"})
            if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
                return false;
        return true;
    }
    case Type::DateTime: return std::get<QDateTime>(v_).isValid();
    case Type::Bytes: return !std::get<QByteArray>(v_).isEmpty();
    }
    return false;
}

QString Value::toText() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Bool: return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int: return QString::number(std::get<qint64>(v_));
    case Type::Decimal: return std::get<hv::Money>(v_).toPlainString();
    case Type::Text: return std::get<QString>(v_);
    case Type::DateTime: {
        const QDateTime& dt = std::get<QDateTime>(v_);
        if (!dt.isValid())
            return {};
        // Exactly midnight prints as a date only, so values from QDate columns show no time.
        // Otherwise the C locale gives a time of 14:05 as "2:05 PM".
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("MM/dd/yyyy"));
        return QLocale::c().toString(dt, QStringLiteral("MM/dd/yyyy h:mm AP"));
    }
    case Type::Bytes: return {};
    }
    return {};
}

std::optional<hv::Money> Value::toDecimal() const
{
    switch (type()) {
    // NULL counts as a default Money, so it adds and compares like that number rather than
    // failing.
    case Type::Null: return hv::Money();
    case Type::Bool: return hv::Money::fromWhole(std::get<bool>(v_) ? 1 : 0);
    case Type::Int: return hv::Money::fromWhole(std::get<qint64>(v_));
    case Type::Decimal: return std::get<hv::Money>(v_);
    case Type::Text: {
        const QString t = std::get<QString>(v_).trimmed();
        if (t.isEmpty())
            return hv::Money();
        // Commas and dollar signs are stripped before parsing, so "$1,234.50" reads as 1234.50,
        // and text produced by the money and number formats can be read back.
        QString plain = t;
        plain.remove(QLatin1Char(',')).remove(QLatin1Char('$'));
        return hv::Money::parse(plain);
    }
    // Date-times and bytes have no numeric form and give nothing.
    default: return std::nullopt;
    }
}

bool Value::toInt(qint64& out) const
{
    switch (type()) {
    case Type::Null: out = 0; return true;
    case Type::Bool: out = std::get<bool>(v_) ? 1 : 0; return true;
    case Type::Int: out = std::get<qint64>(v_); return true;
    // Decimals and numeric text count only when the raw value is a whole multiple of Scale, that
    // is, with no fractional part. So "12" gives 12, while "12.5" fails and leaves out unchanged.
    default: {
        const auto d = toDecimal();
        if (!d || d->raw() % hv::Money::Scale != 0)
            return false;
        out = d->raw() / hv::Money::Scale;
        return true;
    }
    }
}

QDateTime Value::toDateTime() const
{
    if (type() == Type::DateTime)
        return std::get<QDateTime>(v_);
    // Text is read by the database library's date-time conversion, so a string holding a date can
    // still be formatted with date patterns.
    if (type() == Type::Text)
        return hv::db::variantToDateTime(QVariant(std::get<QString>(v_)));
    return {};
}

QByteArray Value::toBytes() const
{
    if (type() == Type::Bytes)
        return std::get<QByteArray>(v_);
    return {};
}

bool Value::sameAs(const Value& o) const
{
    // Compares the stored variants directly, so values of different types never match even when
    // they are numerically equal. The = operator differs, because it goes through compareValues.
    return v_ == o.v_;
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

// One lexical unit. pos is the 0-based index of its first character, reported 1-based in messages.
struct Token {
    enum class T { End, Ident, Quoted, String, Number, Op, LParen, RParen, Comma, Dot } t = T::End;
    QString text;
    int pos = 0;
};

class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}

    // Appends the tokens of the whole text to out and ends them with an End token positioned at
    // the text length. Answers an error message, or an empty string on success; after an error,
    // out holds only the tokens read so far.
    QString tokenize(std::vector<Token>& out)
    {
        int i = 0;
        const int n = s_.size();
        while (i < n) {
            const QChar c = s_[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c.isLetter() || c == QLatin1Char('_')) {
                // After the first letter or underscore, names may also hold digits and "#".
                int j = i + 1;
                while (j < n && (s_[j].isLetterOrNumber() || s_[j] == QLatin1Char('_') || s_[j] == QLatin1Char('#')))
                    ++j;
                t.t = Token::T::Ident;
                t.text = s_.mid(i, j - i);
                i = j;
            } else if (c.isDigit()) {
                int j = i;
                while (j < n && s_[j].isDigit())
                    ++j;
                // A point joins the number only when a digit follows. So "12." lexes as the number
                // 12 followed by a Dot, and ".5" as a Dot followed by 5.
                if (j < n && s_[j] == QLatin1Char('.') && j + 1 < n && s_[j + 1].isDigit()) {
                    ++j;
                    while (j < n && s_[j].isDigit())
                        ++j;
                }
                t.t = Token::T::Number;
                t.text = s_.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                // 'text' is a string; "name" is a quoted name. A doubled quote stands for itself.
                QString text;
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (s_[j] == c) {
                        if (j + 1 < n && s_[j + 1] == c) {
                            text += c;
                            j += 2;
                            continue;
                        }
                        closed = true;
                        ++j;
                        break;
                    }
                    text += s_[j++];
                }
                if (!closed)
                    return QStringLiteral("unterminated %1 at position %2")
                        .arg(c == QLatin1Char('\'') ? QStringLiteral("text") : QStringLiteral("name"))
                        .arg(i + 1);
                t.t = c == QLatin1Char('\'') ? Token::T::String : Token::T::Quoted;
                t.text = text;
                i = j;
            } else if (c == QLatin1Char('(')) {
                t.t = Token::T::LParen;
                ++i;
            } else if (c == QLatin1Char(')')) {
                t.t = Token::T::RParen;
                ++i;
            } else if (c == QLatin1Char(',')) {
                t.t = Token::T::Comma;
                ++i;
            } else if (c == QLatin1Char('.')) {
                t.t = Token::T::Dot;
                ++i;
            } else {
                // Two-character operators come first so that "<=" is not split into "<" and "=".
                static const QStringList ops = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                                QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"),
                                                QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                                                QStringLiteral("/")};
                bool found = false;
                for (const QString& op : ops) {
                    if (QStringView(s_).mid(i).startsWith(op)) {
                        t.t = Token::T::Op;
                        t.text = op;
                        i += op.size();
                        found = true;
                        break;
                    }
                }
                if (!found)
                    return QStringLiteral("unexpected character \"%1\" at position %2").arg(c).arg(i + 1);
            }
            out.push_back(std::move(t));
        }
        Token end;
        end.pos = n;
        out.push_back(end);
        return {};
    }

private:
    const QString& s_;
};

// Recursive descent over the token vector, with one method per precedence level from loosest to
// tightest: or, and, not, comparison, + and -, * and /, unary minus, then primaries. Each method
// returns nullptr on failure and keeps the first message in error_.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    std::unique_ptr<Expr> parseAll(QString& error)
    {
        auto e = parseOr();
        // A method can record an error through a path whose caller does not check it, so both the
        // null result and the stored message are tested.
        if (!e || !error_.isEmpty()) {
            error = error_;
            return nullptr;
        }
        // Leftover tokens mean the text held more than one expression, as in "a b" or the chained
        // comparison "a < b < c".
        if (peek().t != Token::T::End) {
            error = QStringLiteral("unexpected \"%1\" at position %2").arg(describe(peek())).arg(peek().pos + 1);
            return nullptr;
        }
        return e;
    }

private:
    const Token& peek() const { return t_[pos_]; }
    // Never moves past the final End token, so reading beyond the end keeps answering End. This
    // needs a non-empty token vector, which Expr::parse provides.
    Token next() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }
    bool isKeyword(const char* kw) const
    {
        return peek().t == Token::T::Ident && peek().text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    bool isOp(const char* op) const { return peek().t == Token::T::Op && peek().text == QLatin1String(op); }

    static QString describe(const Token& t)
    {
        switch (t.t) {
        case Token::T::End: return QStringLiteral("end");
        case Token::T::LParen: return QStringLiteral("(");
        case Token::T::RParen: return QStringLiteral(")");
        case Token::T::Comma: return QStringLiteral(",");
        case Token::T::Dot: return QStringLiteral(".");
        default: return t.text;
        }
    }

    // Keeps only the first message, so the innermost and most specific error is the one reported.
    std::unique_ptr<Expr> fail(const QString& msg)
    {
        if (error_.isEmpty())
            error_ = msg;
        return nullptr;
    }

    static std::unique_ptr<Expr> binary(QString op, std::unique_ptr<Expr> l, std::unique_ptr<Expr> r)
    {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->op = std::move(op);
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        return e;
    }

    std::unique_ptr<Expr> parseOr()
    {
        auto l = parseAnd();
        while (l && isKeyword("or")) {
            next();
            auto r = parseAnd();
            if (!r)
                return nullptr;
            l = binary(QStringLiteral("or"), std::move(l), std::move(r));
        }
        return l;
    }

    std::unique_ptr<Expr> parseAnd()
    {
        auto l = parseNot();
        while (l && isKeyword("and")) {
            next();
            auto r = parseNot();
            if (!r)
                return nullptr;
            l = binary(QStringLiteral("and"), std::move(l), std::move(r));
        }
        return l;
    }

    std::unique_ptr<Expr> parseNot()
    {
        // not sits below comparison, so "not a = b" means not (a = b). It may repeat, as in "not
        // not x".
        if (isKeyword("not")) {
            next();
            auto a = parseNot();
            if (!a)
                return nullptr;
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Unary;
            e->op = QStringLiteral("not");
            e->args.push_back(std::move(a));
            return e;
        }
        return parseCompare();
    }

    std::unique_ptr<Expr> parseCompare()
    {
        auto l = parseAdd();
        // There is no loop, so each level allows at most one comparison and a second comparison
        // operator is left for parseAll to reject.
        if (l && peek().t == Token::T::Op
            && (isOp("=") || isOp("<>") || isOp("<") || isOp("<=") || isOp(">") || isOp(">="))) {
            const QString op = next().text;
            auto r = parseAdd();
            if (!r)
                return nullptr;
            l = binary(op, std::move(l), std::move(r));
        }
        return l;
    }

    std::unique_ptr<Expr> parseAdd()
    {
        auto l = parseMul();
        while (l && (isOp("+") || isOp("-"))) {
            const QString op = next().text;
            auto r = parseMul();
            if (!r)
                return nullptr;
            l = binary(op, std::move(l), std::move(r));
        }
        return l;
    }

    std::unique_ptr<Expr> parseMul()
    {
        auto l = parseUnary();
        while (l && (isOp("*") || isOp("/"))) {
            const QString op = next().text;
            auto r = parseUnary();
            if (!r)
                return nullptr;
            l = binary(op, std::move(l), std::move(r));
        }
        return l;
    }

    std::unique_ptr<Expr> parseUnary()
    {
        // Unary minus binds tighter than * and /, so "-a * b" is (-a) * b.
        if (isOp("-")) {
            next();
            auto a = parseUnary();
            if (!a)
                return nullptr;
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Unary;
            e->op = QStringLiteral("-");
            e->args.push_back(std::move(a));
            return e;
        }
        return parsePrimary();
    }

    std::unique_ptr<Expr> parsePrimary()
    {
        const Token t = next();
        auto e = std::make_unique<Expr>();
        switch (t.t) {
        case Token::T::Number:
            e->kind = Expr::Kind::Literal;
            // A number with a point becomes an exact decimal, one without a point a whole number.
            // A digit string too large for qint64 fails toLongLong and gives an error.
            if (t.text.contains(QLatin1Char('.'))) {
                const auto m = hv::Money::parse(t.text);
                if (!m)
                    return fail(QStringLiteral("bad number \"%1\"").arg(t.text));
                e->literal = Value(*m);
            } else {
                bool ok = false;
                const qint64 n = t.text.toLongLong(&ok);
                if (!ok)
                    return fail(QStringLiteral("bad number \"%1\"").arg(t.text));
                e->literal = Value(n);
            }
            return e;
        case Token::T::String:
            e->kind = Expr::Kind::Literal;
            e->literal = Value(t.text);
            return e;
        case Token::T::LParen: {
            auto inner = parseOr();
            if (!inner)
                return nullptr;
            if (next().t != Token::T::RParen)
                return fail(QStringLiteral("missing \")\""));
            return inner;
        }
        case Token::T::Ident:
        case Token::T::Quoted: {
            // Only unquoted names can be TRUE, FALSE or NULL (in any case) or a function call. A
            // quoted name such as "Null" is always a reference.
            if (t.t == Token::T::Ident) {
                const QString up = t.text.toUpper();
                if (up == QLatin1String("TRUE") || up == QLatin1String("FALSE")) {
                    e->kind = Expr::Kind::Literal;
                    e->literal = Value(up == QLatin1String("TRUE"));
                    return e;
                }
                if (up == QLatin1String("NULL")) {
                    e->kind = Expr::Kind::Literal;
                    return e;
                }
                if (peek().t == Token::T::LParen)
                    return parseCall(t);
            }
            // name.column refers to a field of a data set. The column may also be a quoted name.
            if (peek().t == Token::T::Dot) {
                next();
                const Token c = next();
                if (c.t != Token::T::Ident && c.t != Token::T::Quoted)
                    return fail(QStringLiteral("a field name must follow \"%1.\"").arg(t.text));
                e->kind = Expr::Kind::Field;
                e->name = t.text;
                e->column = c.text;
                return e;
            }
            // A bare name is a variable. The data-section argument of SUM or COUNT is parsed this
            // way too.
            e->kind = Expr::Kind::Variable;
            e->name = t.text;
            return e;
        }
        default:
            return fail(QStringLiteral("unexpected \"%1\" at position %2").arg(describe(t)).arg(t.pos + 1));
        }
    }

    std::unique_ptr<Expr> parseCall(const Token& fn)
    {
        // The caller saw the "(" with peek, so it is consumed here unchecked.
        next();   // (
        std::vector<std::unique_ptr<Expr>> args;
        if (peek().t != Token::T::RParen) {
            for (;;) {
                auto a = parseOr();
                if (!a)
                    return nullptr;
                args.push_back(std::move(a));
                if (peek().t == Token::T::Comma) {
                    next();
                    continue;
                }
                break;
            }
        }
        if (next().t != Token::T::RParen)
            return fail(QStringLiteral("missing \")\" after the arguments of %1").arg(fn.text));
        auto e = std::make_unique<Expr>();
        const QString up = fn.text.toUpper();
        // SUM takes one value expression and COUNT none, and either may end with a bare name for a
        // data section. SUM(Amount, Items) stores the section Items and the single argument
        // Amount, while COUNT() leaves the section empty.
        if (up == QLatin1String("SUM") || up == QLatin1String("COUNT")) {
            e->kind = Expr::Kind::Aggregate;
            e->aggregateKind = up == QLatin1String("SUM") ? AggregateKind::Sum : AggregateKind::Count;
            e->name = up;
            const size_t valueArgs = e->aggregateKind == AggregateKind::Sum ? 1 : 0;
            if (args.size() == valueArgs + 1) {
                if (args.back()->kind != Expr::Kind::Variable)
                    return fail(QStringLiteral("the last argument of %1 must name a data section").arg(up));
                e->section = args.back()->name;
                args.pop_back();
            }
            if (args.size() != valueArgs)
                return fail(QStringLiteral("%1 takes %2").arg(up, valueArgs ? QStringLiteral("an expression and an optional data section")
                                                                            : QStringLiteral("an optional data section")));
            e->args = std::move(args);
            return e;
        }
        struct Fn { const char* name; size_t minArgs, maxArgs; };
        static const Fn fns[] = {{"IIF", 3, 3}, {"TRIM", 1, 1}, {"UPPER", 1, 1}, {"LOWER", 1, 1},
                                 {"ISEMPTY", 1, 1}, {"LEN", 1, 1}, {"FORMAT", 2, 2}, {"REPLACE", 3, 3},
                                 {"SHIPMENTBARCODETEXT", 1, 1}, {"PROBARCODETEXT", 2, 2}};
        for (const Fn& f : fns) {
            if (up == QLatin1String(f.name)) {
                if (args.size() < f.minArgs || args.size() > f.maxArgs)
                    return fail(QStringLiteral("%1 takes %2 argument(s)").arg(up).arg(f.minArgs));
                // The second argument of FORMAT must be a quoted literal so that its format can be
                // checked now. eval parses it again and ignores the error.
                if (up == QLatin1String("FORMAT")) {
                    if (args[1]->kind != Expr::Kind::Literal || args[1]->literal.type() != Value::Type::Text)
                        return fail(QStringLiteral("the second argument of FORMAT must be a text in quotes"));
                    FormatStep step;
                    const QString err = parseFormat(args[1]->literal.toText(), step);
                    if (!err.isEmpty())
                        return fail(err);
                }
                e->kind = Expr::Kind::Call;
                e->name = up;
                e->args = std::move(args);
                return e;
            }
        }
        return fail(QStringLiteral("unknown function \"%1\"").arg(fn.text));
    }

    std::vector<Token> t_;
    size_t pos_ = 0;
    QString error_;
};

// Arithmetic on exact numbers, through 128-bit intermediates.
__extension__ typedef __int128 Wide;

// The product of two raw values carries Scale twice, so it is divided by Scale once. Adding or
// subtracting half of Scale first makes the truncating division round half away from zero. A
// result outside int64_t gives nothing, which eval turns into NULL.
std::optional<hv::Money> mulDecimal(hv::Money a, hv::Money b)
{
    const Wide p = static_cast<Wide>(a.raw()) * b.raw();
    const Wide half = hv::Money::Scale / 2;
    const Wide q = (p >= 0 ? p + half : p - half) / hv::Money::Scale;
    if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return hv::Money::fromRaw(static_cast<int64_t>(q));
}

// Scaling the dividend by Scale keeps the quotient in raw units. A zero divisor or a result
// outside int64_t gives nothing.
std::optional<hv::Money> divDecimal(hv::Money a, hv::Money b)
{
    if (b.isZero())
        return std::nullopt;
    const Wide n = static_cast<Wide>(a.raw()) * hv::Money::Scale;
    Wide q = n / b.raw();
    const Wide r = n % b.raw();
    // round half away from zero
    if (r != 0) {
        const Wide twice = (r < 0 ? -r : r) * 2;
        const Wide div = b.raw() < 0 ? -static_cast<Wide>(b.raw()) : b.raw();
        if (twice >= div)
            q += ((n < 0) != (b.raw() < 0)) ? -1 : 1;
    }
    if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return hv::Money::fromRaw(static_cast<int64_t>(q));
}

// Orders two values as -1, 0 or 1 for the comparison operators. NULL beside a number counts as a
// number, so NULL = 0 holds, and two date-times compare as date-times. A number beside text
// compares numerically when the text parses, so 10 > "9.5". Everything else, including two NULLs
// (both empty text, so equal), compares as text without regard to case.
int compareValues(const Value& a, const Value& b)
{
    using T = Value::Type;
    const bool aNum = a.isNumber() || (a.isNull() && b.isNumber());
    const bool bNum = b.isNumber() || (b.isNull() && a.isNumber());
    if (aNum && bNum) {
        const auto x = a.toDecimal().value_or(hv::Money());
        const auto y = b.toDecimal().value_or(hv::Money());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.type() == T::DateTime && b.type() == T::DateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if ((a.isNumber() && b.type() == T::Text) || (b.isNumber() && a.type() == T::Text)) {
        const auto x = a.toDecimal(), y = b.toDecimal();
        if (x && y)
            return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    return a.toText().compare(b.toText(), Qt::CaseInsensitive);
}

} // namespace

Expr::~Expr() = default;

// A token vector of one holds only the End token, so blank text is an error. Each error message
// gets the whole expression text appended; error may be null when only success matters.
std::unique_ptr<Expr> Expr::parse(const QString& text, QString* error)
{
    std::vector<Token> tokens;
    QString err = Lexer(text).tokenize(tokens);
    if (err.isEmpty()) {
        if (tokens.size() == 1)
            err = QStringLiteral("empty expression");
        else {
            auto e = Parser(std::move(tokens)).parseAll(err);
            if (e)
                return e;
        }
    }
    if (error)
        *error = QStringLiteral("%1 in \"%2\"").arg(err, text);
    return nullptr;
}

// Fills the resolution fields of each node through the binder: ds and col for fields, var for
// variables, slot for aggregates. Other nodes only recurse into their arguments, and the first
// error stops binding and is returned.
QString Expr::bind(Binder& binder)
{
    switch (kind) {
    case Kind::Field:
        return binder.bindField(name, column, ds, col);
    case Kind::Variable:
        return binder.bindVariable(name, var);
    case Kind::Aggregate: {
        // Arguments are bound before the aggregate itself, so the binder receives a value
        // expression with its references already bound. COUNT passes nullptr instead.
        for (auto& a : args) {
            // An aggregate inside an aggregate makes no sense.
            if (a->kind == Kind::Aggregate)
                return QStringLiteral("%1 inside %2").arg(a->name, name);
            const QString err = a->bind(binder);
            if (!err.isEmpty())
                return err;
        }
        return binder.bindAggregate(aggregateKind, section, args.empty() ? nullptr : args.front().get(), slot);
    }
    default:
        for (auto& a : args) {
            const QString err = a->bind(binder);
            if (!err.isEmpty())
                return err;
        }
        return {};
    }
}

bool Expr::mentionsVariable(const QString& n) const
{
    if (kind == Kind::Variable && name.compare(n, Qt::CaseInsensitive) == 0)
        return true;
    for (const auto& a : args)
        if (a->mentionsVariable(n))
            return true;
    return false;
}

Value Expr::eval(const EvalContext& ctx) const
{
    switch (kind) {
    case Kind::Literal:
        return literal;
    case Kind::Field:
        return ctx.field(ds, col);
    case Kind::Variable:
        return ctx.variable(var);
    case Kind::Aggregate:
        return ctx.aggregate(slot);
    case Kind::Unary: {
        const Value a = args[0]->eval(ctx);
        if (op == QLatin1String("not"))
            return Value(!a.truthy());
        // Whole numbers stay whole when negated. Other values go through toDecimal, so the text
        // "5" gives the decimal -5 and a date-time gives NULL.
        if (a.type() == Value::Type::Int)
            return Value(-std::get<qint64>(a.raw()));
        if (const auto d = a.toDecimal())
            return Value(-*d);
        return {};
    }
    case Kind::Binary: {
        // and and or evaluate their right side only when needed and always answer a Bool, whatever
        // types the operands hold.
        if (op == QLatin1String("and")) {
            if (!args[0]->eval(ctx).truthy())
                return Value(false);
            return Value(args[1]->eval(ctx).truthy());
        }
        if (op == QLatin1String("or")) {
            if (args[0]->eval(ctx).truthy())
                return Value(true);
            return Value(args[1]->eval(ctx).truthy());
        }
        const Value a = args[0]->eval(ctx);
        const Value b = args[1]->eval(ctx);
        if (op == QLatin1String("="))
            return Value(compareValues(a, b) == 0);
        if (op == QLatin1String("<>"))
            return Value(compareValues(a, b) != 0);
        if (op == QLatin1String("<"))
            return Value(compareValues(a, b) < 0);
        if (op == QLatin1String("<="))
            return Value(compareValues(a, b) <= 0);
        if (op == QLatin1String(">"))
            return Value(compareValues(a, b) > 0);
        if (op == QLatin1String(">="))
            return Value(compareValues(a, b) >= 0);
        using T = Value::Type;
        // With text or a date-time on either side, + joins the printed forms, so "No. " + 12 gives
        // "No. 12". Other operators on text still try numbers below.
        const bool textual = a.type() == T::Text || b.type() == T::Text || a.type() == T::DateTime
            || b.type() == T::DateTime;
        if (op == QLatin1String("+") && textual)
            return Value(a.toText() + b.toText());
        // Numbers: whole numbers stay whole except in a division.
        const bool ints = (a.type() == T::Int || a.type() == T::Bool || a.isNull())
            && (b.type() == T::Int || b.type() == T::Bool || b.isNull());
        // Here NULL counts as 0 and Bool as 0 or 1, so NULL + 1 is 1. Division always leaves this
        // path, so 7 / 2 gives the decimal 3.5. Overflow of +, - or * gives NULL.
        if (ints && op != QLatin1String("/")) {
            qint64 x = 0, y = 0, r = 0;
            a.toInt(x);
            b.toInt(y);
            bool overflow = false;
            if (op == QLatin1String("+"))
                overflow = __builtin_add_overflow(x, y, &r);
            else if (op == QLatin1String("-"))
                overflow = __builtin_sub_overflow(x, y, &r);
            else
                overflow = __builtin_mul_overflow(x, y, &r);
            return overflow ? Value() : Value(r);
        }
        // An operand with no decimal form (a date-time, bytes, or text that does not parse) makes
        // the result NULL, as does a failed multiplication or division.
        const auto x = a.toDecimal(), y = b.toDecimal();
        if (!x || !y)
            return {};
        std::optional<hv::Money> r;
        if (op == QLatin1String("+"))
            r = *x + *y;
        else if (op == QLatin1String("-"))
            r = *x - *y;
        else if (op == QLatin1String("*"))
            r = mulDecimal(*x, *y);
        else
            r = divDecimal(*x, *y);
        return r ? Value(*r) : Value();
    }
    case Kind::Call: {
        // IIF evaluates only the chosen branch. Every other function reads its first argument
        // once, at the line below.
        if (name == QLatin1String("IIF"))
            return args[0]->eval(ctx).truthy() ? args[1]->eval(ctx) : args[2]->eval(ctx);
        const Value a = args[0]->eval(ctx);
        if (name == QLatin1String("TRIM"))
            return Value(a.toText().trimmed());
        if (name == QLatin1String("UPPER"))
            return Value(a.toText().toUpper());
        if (name == QLatin1String("LOWER"))
            return Value(a.toText().toLower());
        if (name == QLatin1String("ISEMPTY"))
            return Value(a.isNull() || (a.type() == Value::Type::Text && a.toText().trimmed().isEmpty())
                         || (a.type() == Value::Type::Bytes && a.toBytes().isEmpty()));
        if (name == QLatin1String("LEN"))
            return Value(static_cast<qint64>(a.toText().size()));
        // The readable lines of the bill's bar codes, exactly as the bar-code library writes them.
        if (name == QLatin1String("SHIPMENTBARCODETEXT"))
            return Value(barcode::shipmentBarcode(a.toText()).text);
        if (name == QLatin1String("PROBARCODETEXT"))
            return Value(barcode::proBarcode(a.toText(), args[1]->eval(ctx).toText()).text);
        // An empty search text leaves the input unchanged, since QString::replace would otherwise
        // insert the replacement at every position.
        if (name == QLatin1String("REPLACE")) {
            const QString what = args[1]->eval(ctx).toText();
            if (what.isEmpty())
                return Value(a.toText());
            return Value(a.toText().replace(what, args[2]->eval(ctx).toText()));
        }
        if (name == QLatin1String("FORMAT")) {
            // The pattern was checked when the expression was parsed, so the error from
            // parseFormat is not looked at.
            FormatStep step;
            parseFormat(args[1]->literal.toText(), step);
            return Value(formatValue(a, {step}));
        }
        return {};
    }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Formats

QString parseFormat(const QString& text, FormatStep& out)
{
    // Reads one format step: a name in any case, optionally followed by an argument in parentheses
    // that must close at the very end. "Money(3)" gives Money with 3 decimals, and
    // "date(yyyy-MM-dd)" gives a date pattern. Answers an error message or an empty string.
    const QString t = text.trimmed();
    QString head = t, arg;
    const int open = t.indexOf(QLatin1Char('('));
    if (open >= 0) {
        if (!t.endsWith(QLatin1Char(')')))
            return QStringLiteral("unclosed format \"%1\"").arg(t);
        head = t.left(open).trimmed();
        // The argument is everything between the first "(" and the final ")", so a date pattern
        // may itself hold parentheses.
        arg = t.mid(open + 1, t.size() - open - 2);
    }
    const QString h = head.toLower();
    // Money defaults to 2 decimals and number and fixed to 0. An explicit count must be a whole
    // number from 0 to 4.
    auto decimals = [&](int deflt) -> QString {
        if (arg.trimmed().isEmpty()) {
            out.decimals = deflt;
            return {};
        }
        bool ok = false;
        out.decimals = arg.trimmed().toInt(&ok);
        if (!ok || out.decimals < 0 || out.decimals > 4)
            return QStringLiteral("format \"%1\" needs 0 to 4 decimals").arg(t);
        return {};
    };
    if (h == QLatin1String("money")) {
        out.kind = FormatStep::Kind::Money;
        return decimals(2);
    }
    if (h == QLatin1String("number")) {
        out.kind = FormatStep::Kind::Number;
        return decimals(0);
    }
    if (h == QLatin1String("fixed")) {
        out.kind = FormatStep::Kind::Fixed;
        return decimals(0);
    }
    if (h == QLatin1String("date")) {
        out.kind = FormatStep::Kind::Date;
        // An empty argument, as in "date" or "date()", takes the month/day/year pattern. Patterns
        // are applied with QLocale::c().
        out.pattern = arg.isEmpty() ? QStringLiteral("MM/dd/yyyy") : arg;
        return {};
    }
    // The remaining formats take no argument, though empty parentheses such as "upper()" pass.
    if (!arg.isEmpty())
        return QStringLiteral("format \"%1\" takes no argument").arg(head);
    if (h == QLatin1String("upper"))
        out.kind = FormatStep::Kind::Upper;
    else if (h == QLatin1String("lower"))
        out.kind = FormatStep::Kind::Lower;
    else if (h == QLatin1String("blankzero"))
        out.kind = FormatStep::Kind::BlankZero;
    else if (h == QLatin1String("trim"))
        out.kind = FormatStep::Kind::Trim;
    else
        return QStringLiteral("unknown format \"%1\"").arg(t);
    return {};
}

namespace {

// Inserts a comma wherever a multiple of three digits remains to the right. For "1234567", n = 7
// and commas go before indexes 1 and 4, giving "1,234,567".
QString groupThousands(const QString& digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// The sign is taken off before grouping and put back after. So "-123.45" stays "-123.45" instead
// of gaining a comma after the minus.
QString decimalText(hv::Money m, int decimals, bool thousands)
{
    QString s = m.toString(decimals);
    if (!thousands)
        return s;
    const bool neg = s.startsWith(QLatin1Char('-'));
    if (neg)
        s.remove(0, 1);
    const int dot = s.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? s : s.left(dot);
    const QString frac = dot < 0 ? QString() : s.mid(dot);
    return (neg ? QStringLiteral("-") : QString()) + groupThousands(whole) + frac;
}

} // namespace

// Applies the steps in order: the first step sees the value itself, and each later step sees the
// text the previous one produced. A chain like money:blankzero therefore formats 0 as money and
// then blanks it when that text reads back as zero. Without steps the value's own text form is
// used.
QString formatValue(const Value& v, const std::vector<FormatStep>& steps)
{
    if (steps.empty())
        return v.toText();
    Value cur = v;
    QString text;
    bool haveText = false;
    for (const FormatStep& s : steps) {
        const Value& in = haveText ? Value(text) : cur;
        switch (s.kind) {
        case FormatStep::Kind::Money:
        case FormatStep::Kind::Number:
        case FormatStep::Kind::Fixed: {
            // NULL and blank text print as nothing under numeric formats. Text that does not parse
            // as a number passes through unchanged.
            if (in.isNull() || (in.type() == Value::Type::Text && in.toText().trimmed().isEmpty())) {
                text.clear();
                break;
            }
            const auto d = in.toDecimal();
            // Money and Number group thousands with commas; Fixed does not.
            text = d ? decimalText(*d, s.decimals, s.kind != FormatStep::Kind::Fixed) : in.toText();
            break;
        }
        case FormatStep::Kind::Date: {
            const QDateTime dt = in.toDateTime();
            // A value that is not a valid date-time, such as text that does not parse, prints as
            // its own text.
            text = dt.isValid() ? QLocale::c().toString(dt, s.pattern) : in.toText();
            break;
        }
        case FormatStep::Kind::Upper:
            text = in.toText().toUpper();
            break;
        case FormatStep::Kind::Lower:
            text = in.toText().toLower();
            break;
        case FormatStep::Kind::Trim:
            text = in.toText().trimmed();
            break;
        case FormatStep::Kind::BlankZero: {
            const auto d = in.toDecimal();
            text = (d && d->isZero()) ? QString() : in.toText();
            break;
        }
        }
        haveText = true;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Texts with bracketed expressions

QString TextExpr::parse(const QString& text)
{
    // Splits text into literal and expression segments, so "Total: [SUM(Amount):money(2)]" gives
    // the literal "Total: " and SUM(Amount) with one Money step. "[[" stands for a literal "[",
    // and a lone "]" outside brackets stays literal. A parse error stops at once and is returned,
    // leaving segments_ partly filled.
    segments_.clear();
    QString literal;
    const int n = text.size();
    int i = 0;
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            Segment s;
            s.literal = literal;
            segments_.push_back(std::move(s));
            literal.clear();
        }
    };
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < n && text[i + 1] == QLatin1Char('[')) {
            literal += QLatin1Char('[');
            i += 2;
            continue;
        }
        // Find the closing bracket outside quotes; remember the first top-level colon.
        int j = i + 1;
        // Inside quotes nothing counts, so a "]" or ":" inside 'text' does not end the expression.
        // A doubled quote closes and reopens the quoted state, which has the same effect.
        QChar quote;
        int depth = 0;
        int colon = -1;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == QLatin1Char('\'') || d == QLatin1Char('"'))
                quote = d;
            else if (d == QLatin1Char('('))
                ++depth;
            else if (d == QLatin1Char(')'))
                --depth;
            else if (d == QLatin1Char(':') && depth == 0 && colon < 0)
                colon = j;
            else if (d == QLatin1Char(']') && depth <= 0)
                break;
        }
        // Reaching the end without a closing bracket fails the whole text.
        if (j >= n)
            return QStringLiteral("no \"]\" closes the \"[\" at position %1 of \"%2\"").arg(i + 1).arg(text);
        // The expression is what lies before the first colon outside parentheses and quotes, and
        // the formats are what follows. A colon inside IIF(a, 'x:y', b) belongs to the expression.
        const QString exprText = text.mid(i + 1, (colon < 0 ? j : colon) - i - 1);
        Segment s;
        QString err;
        auto e = Expr::parse(exprText, &err);
        if (!e)
            return err;
        s.expr = std::shared_ptr<Expr>(std::move(e));
        if (colon >= 0) {
            // Format steps separated by colons outside parentheses.
            const QString fmt = text.mid(colon + 1, j - colon - 1);
            // Steps split at colons outside parentheses, so "date(HH:mm):upper" gives the steps
            // date(HH:mm) and upper. The pass with k equal to the length closes the last step.
            int start = 0, par = 0;
            for (int k = 0; k <= fmt.size(); ++k) {
                if (k < fmt.size() && fmt[k] == QLatin1Char('('))
                    ++par;
                else if (k < fmt.size() && fmt[k] == QLatin1Char(')'))
                    --par;
                else if (k == fmt.size() || (fmt[k] == QLatin1Char(':') && par == 0)) {
                    FormatStep step;
                    const QString ferr = parseFormat(fmt.mid(start, k - start), step);
                    if (!ferr.isEmpty())
                        return ferr;
                    s.formats.push_back(step);
                    start = k + 1;
                }
            }
        }
        // The pending literal is flushed first so that segments keep the order of the text.
        flushLiteral();
        segments_.push_back(std::move(s));
        i = j + 1;
    }
    flushLiteral();
    return {};
}

QString TextExpr::bind(Binder& binder)
{
    for (auto& s : segments_) {
        if (s.expr) {
            const QString err = s.expr->bind(binder);
            if (!err.isEmpty())
                return err;
        }
    }
    return {};
}

QString TextExpr::eval(const EvalContext& ctx) const
{
    // A text without brackets returns its only literal unchanged.
    if (segments_.size() == 1 && !segments_[0].expr)
        return segments_[0].literal;
    QString out;
    for (const auto& s : segments_) {
        if (s.expr)
            out += formatValue(s.expr->eval(ctx), s.formats);
        else
            out += s.literal;
    }
    return out;
}

// Also true for an empty text, which has no segments.
bool TextExpr::isConstant() const
{
    for (const auto& s : segments_)
        if (s.expr)
            return false;
    return true;
}

bool TextExpr::mentionsVariable(const QString& name) const
{
    for (const auto& s : segments_)
        if (s.expr && s.expr->mentionsVariable(name))
            return true;
    return false;
}

} // namespace hv::report
