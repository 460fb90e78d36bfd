#pragma once

// Text for an HTML page that knows it is safe. An Html is made from plain text, which is
// escaped on the way in (& < > " ' as character references, fit for element content and quoted
// attribute values alike), or from markup that is a string literal of this program's source:
// the Markup type takes nothing else, so text from the database or a request cannot become
// markup by mistake. fill() puts Html values into a literal's %1 ... %9.
//
// Plain values; any thread.

#include <QString>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Markup written into the source: only a string literal (or another constant) converts.
class Markup
{
  public:
    consteval Markup(const char* literal) : text_(literal) {}
    const char* text() const { return text_; }

  private:
    const char* text_;
};

class Html
{
  public:
    Html() = default;
    Html(Markup markup) : markup_(QString::fromUtf8(markup.text())) {}
    // Text, escaped. Exactly these types, so that a literal is markup, never text by accident.
    template <typename T>
    requires std::same_as<T, QString>
    explicit Html(const T& text) : markup_(escaped(text)) {}
    template <typename T>
    requires std::same_as<T, std::string>
    explicit Html(const T& utf8) : markup_(escaped(QString::fromStdString(utf8))) {}
    static Html number(int64_t value) { return Html(QString::number(value)); }

    Html& operator+=(const Html& more)
    {
        markup_ += more.markup_;
        return *this;
    }
    friend Html operator+(Html a, const Html& b) { return a += b; }
    bool isEmpty() const { return markup_.isEmpty(); }

    // The page's text as it goes out.
    const QString& markup() const { return markup_; }
    // A picture this program drew as SVG (its texts escaped by the SVG writer), for inside a
    // page: from its <svg> element on.
    static Html drawnSvg(const QByteArray& svg);

  private:
    friend Html fill(Markup pattern, std::initializer_list<Html> values);
    static QString escaped(const QString& text);
    QString markup_;
};

// The pattern with %1 ... %9 replaced by the values, in one pass (a value's own "%1" stays).
Html fill(Markup pattern, std::initializer_list<Html> values);
// The items with the separator between them.
Html joined(const std::vector<Html>& items, Markup separator);
