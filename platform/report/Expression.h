#pragma once
// Expressions of report templates: field references, variables, parameters, literals, a few
// operators and functions, and the SUM/COUNT aggregates; and texts that mix literal text with
// bracketed expressions and their formats.
#include "db/Money.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <variant>
#include <vector>

namespace hv::report {

// A value while an expression is evaluated. Numbers are whole (64 bits) or exact decimals
// (four places); doubles from a data set become decimals.
class Value {
public:
    enum class Type { Null, Bool, Int, Decimal, Text, DateTime, Bytes };

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(qint64 i) : v_(i) {}
    Value(int i) : v_(static_cast<qint64>(i)) {}
    Value(hv::Money d) : v_(d) {}
    Value(QString s) : v_(std::move(s)) {}
    Value(QDateTime dt) : v_(std::move(dt)) {}
    Value(QByteArray b) : v_(std::move(b)) {}
    static Value fromVariant(const QVariant& v);

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Int || type() == Type::Decimal || type() == Type::Bool; }

    // Null: false; numbers: not zero; text: not blank and not "0", "F", "False", "N", "No";
    // date-times: valid; bytes: not empty.
    bool truthy() const;
    // The text that a report prints when no format is given.
    QString toText() const;
    // Numbers as they are, text read as a number (blank or unreadable text: nothing).
    std::optional<hv::Money> toDecimal() const;
    bool toInt(qint64& out) const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;

    bool sameAs(const Value& o) const;   // for group changes: same type and content

    const auto& raw() const { return v_; }

private:
    std::variant<std::monostate, bool, qint64, hv::Money, QString, QDateTime, QByteArray> v_;
};

// What an expression reads while it is evaluated.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual Value field(int dataSet, int column) const = 0;
    virtual Value variable(int id) const = 0;
    virtual Value aggregate(int slot) const = 0;
};

enum class AggregateKind { Sum, Count };

class Expr;

// Resolves names when a template is bound to its data sets and parameters.
class Binder {
public:
    virtual ~Binder() = default;
    // Sets the data set and column positions or answers an error text.
    virtual QString bindField(const QString& dataSet, const QString& column, int& ds, int& col) = 0;
    virtual QString bindVariable(const QString& name, int& id) = 0;
    // `section` is empty when the aggregate names none; `argument` is null for COUNT.
    virtual QString bindAggregate(AggregateKind kind, const QString& section, const Expr* argument, int& slot) = 0;
};

class Expr {
public:
    enum class Kind { Literal, Field, Variable, Unary, Binary, Call, Aggregate };
    ~Expr();

    // Parses a whole expression; answers null and sets `error` on a syntax error.
    static std::unique_ptr<Expr> parse(const QString& text, QString* error);

    QString bind(Binder& binder);
    Value eval(const EvalContext& ctx) const;
    // True when the expression (or a part of it) reads the variable `name` (case-insensitive).
    bool mentionsVariable(const QString& name) const;

    Kind kind = Kind::Literal;
    Value literal;
    QString name;       // variable or function name, or the data set of a field
    QString column;     // field column
    QString op;         // operator
    std::vector<std::unique_ptr<Expr>> args;
    AggregateKind aggregateKind = AggregateKind::Sum;
    QString section;    // aggregate: the data section it sums over, when named
    // Binding results.
    int ds = -1, col = -1, var = -1, slot = -1;
};

// One step of a text format: "money", "number(2)", "fixed(1)", "date(MM/dd/yyyy)",
// "upper", "lower", "blankzero", "trim".
struct FormatStep {
    enum class Kind { Money, Number, Fixed, Date, Upper, Lower, BlankZero, Trim } kind;
    int decimals = 0;
    QString pattern;
};

// Parses one format step; answers an error text for an unknown one.
QString parseFormat(const QString& text, FormatStep& out);
// Applies format steps to a value.
QString formatValue(const Value& v, const std::vector<FormatStep>& steps);

// A text with bracketed expressions: "Page [Page] of [TotalPages]",
// "[frxDBBOL."BOLLaCODAmt" : money]". "[[" is a literal "[".
class TextExpr {
public:
    struct Segment {
        QString literal;
        std::shared_ptr<Expr> expr;   // null for a literal segment
        std::vector<FormatStep> formats;
    };
    // Answers an error text for an unbalanced bracket, a bad expression or an unknown format.
    QString parse(const QString& text);
    QString bind(Binder& binder);
    QString eval(const EvalContext& ctx) const;
    bool isConstant() const;
    bool mentionsVariable(const QString& name) const;
    const std::vector<Segment>& segments() const { return segments_; }

private:
    std::vector<Segment> segments_;
};

} // namespace hv::report
