#pragma once

#include <QLabel>

namespace platform {

// One line of an LED matrix display (the remote display's 20 characters).
class TVrMatrix : public QLabel {
    Q_OBJECT
public:
    explicit TVrMatrix(QWidget *parent = nullptr, int columns = 20)
        : QLabel(parent), m_columns(columns)
    {
        QFont f("Monospace");
        f.setStyleHint(QFont::TypeWriter);
        setFont(f);
    }
    QString Text() const { return text(); }
    void SetText(const QString &t) { setText(t); }
    int Columns() const { return m_columns; }

private:
    int m_columns;
};

} // namespace platform
