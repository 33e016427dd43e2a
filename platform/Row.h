#pragma once

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

// What an area needs of the others is a table of named rows. A row holds the
// answer the other area gives (filled at start-up, or by a test's fake) and
// its own default, so calling a row that nobody filled answers the default,
// and a walker can name every row left unfilled.
//
//     struct MapNeeds : platform::RowTable {
//         platform::Row<bool()> GsmOn{*this, "GsmOn", platform::Returns(false)};
//     };
namespace platform {

class RowTable;

class RowBase {
public:
    RowBase(const RowBase &) = delete;
    const char *Name() const { return m_name; }
    virtual bool Filled() const = 0;
    // Filled with the row's own default on purpose: the window that answers
    // it is not built yet.
    bool NotBuiltYet() const { return m_notBuiltYet; }

protected:
    RowBase(RowTable &table, const char *name);
    ~RowBase() = default;
    bool m_notBuiltYet = false;

private:
    const char *m_name;
};

class RowTable {
public:
    RowTable() = default;
    RowTable(const RowTable &) = delete;
    // Assigning a table copies what its rows are filled with; the rows stay
    // registered with their own table.
    RowTable &operator=(const RowTable &) { return *this; }

    const std::vector<const RowBase *> &Rows() const { return m_rows; }
    // The first row that nobody filled, in declaration order (none: nullptr).
    const RowBase *FirstUnfilled() const
    {
        for (const RowBase *row : m_rows)
            if (!row->Filled())
                return row;
        return nullptr;
    }

private:
    friend class RowBase;
    std::vector<const RowBase *> m_rows;
};

inline RowBase::RowBase(RowTable &table, const char *name)
    : m_name(name)
{
    table.m_rows.push_back(this);
}

template <class Signature>
class Row;

template <class R, class... A>
class Row<R(A...)> final : public RowBase {
public:
    using Function = std::function<R(A...)>;

    Row(RowTable &table, const char *name, Function fallback)
        : RowBase(table, name), m_default(std::move(fallback))
    {
    }
    Row &operator=(const Row &other)
    {
        m_fill = other.m_fill;
        m_notBuiltYet = other.m_notBuiltYet;
        return *this;
    }
    // Fills the row (an empty function or nullptr empties it again).
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Row> && std::is_constructible_v<Function, F>)
    Row &operator=(F &&fill)
    {
        m_fill = Function(std::forward<F>(fill));
        m_notBuiltYet = false;
        return *this;
    }
    // Marks the row as answered by its default until its window is built.
    void FillNotBuiltYet()
    {
        m_fill = m_default;
        m_notBuiltYet = true;
    }

    R operator()(A... args) const
    {
        return m_fill ? m_fill(std::forward<A>(args)...) : m_default(std::forward<A>(args)...);
    }
    bool Filled() const override { return static_cast<bool>(m_fill); }

private:
    Function m_fill;
    Function m_default;
};

// Defaults: a row that answers `value` whatever it is asked, and one that
// does nothing.
template <class T>
auto Returns(T value)
{
    return [value](auto &&...) { return value; };
}
inline constexpr auto Nothing = [](auto &&...) {};

} // namespace platform
