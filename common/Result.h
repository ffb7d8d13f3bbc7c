#pragma once
// The outcome of an operation that can fail: ok, or the text to show the user and the detail for
// the log (the database's or a library's own words). Services answer it; windows show `message`.
#include <QString>
#include <utility>

namespace hv {

struct Result {
    bool ok = true;
    QString message;   // for the user when !ok; empty on success
    QString detail;    // the underlying error text behind `message`, when there was one

    explicit operator bool() const { return ok; }

    static Result success() { return {}; }
    static Result failure(QString message, QString detail = {})
    {
        Result r;
        r.ok = false;
        r.message = std::move(message);
        r.detail = std::move(detail);
        return r;
    }
};

// A result that carries a value on success.
template <class T>
struct ResultOf : Result {
    T value{};

    static ResultOf success(T v)
    {
        ResultOf r;
        r.value = std::move(v);
        return r;
    }
    static ResultOf failure(QString message, QString detail = {})
    {
        ResultOf r;
        r.ok = false;
        r.message = std::move(message);
        r.detail = std::move(detail);
        return r;
    }
    static ResultOf from(const Result& other)
    {
        ResultOf r;
        static_cast<Result&>(r) = other;
        return r;
    }
};

} // namespace hv
